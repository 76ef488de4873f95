#pragma once
// The engine's lines end in '\n' alone on every system. On Windows a C runtime stream in text
// mode writes each '\n' as "\r\n"; interfaces on Windows read either, but a tool that runs the
// Windows program from Linux (under Wine, or through a remote shell) takes the '\r' for part of
// the line, and "bestmove e2e4\r" for an illegal move. Standard input stays in text mode: the
// reader drops a '\r' before the line end in any case (uci/stdio.h).
namespace varnel::app {

// Puts standard output and standard error in binary mode where the system has such a thing; call
// it before anything is written.
void write_bare_line_ends();

} // namespace varnel::app
