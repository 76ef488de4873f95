# Talking to an engine started as the bash coprocess "engine" (coproc engine { ... }), for the
# build checks that run it under an emulator: sourced, not run.
#   send LINE              writes one line to the engine
#   await PATTERN SECONDS  prints the first line the engine writes that matches the extended
#                          regular expression, reading past the others; fails if none comes in time

send() { printf '%s\n' "$1" >&"${engine[1]}"; }

await() {
  local deadline=$((SECONDS + $2)) line
  while [ $SECONDS -lt $deadline ]; do
    IFS= read -r -t $((deadline - SECONDS)) line <&"${engine[0]}" || return 1
    if [[ $line =~ $1 ]]; then
      echo "$line"
      return 0
    fi
  done
  return 1
}
