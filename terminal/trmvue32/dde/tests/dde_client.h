// The DDE client of the server tests: a child process of the test that connects to the
// terminal on the platform's DDEML and runs a script of transactions, one per line (fields
// separated by tabs, \r \n \t \\ and \xHH escapes in them), writing one result line each to
// its output file:
//   connect TOPIC          -> "connect ok" / "connect fail"
//   exec TEXT              -> "exec ack RC" / "exec nack RC" (ExecRetCode read after it)
//   request ITEM           -> "request ITEM TEXT" / "request ITEM -"
//   poke ITEM TEXT         -> "poke ack" / "poke nack"
//   advise ITEM            -> "advise ok" / "advise fail"
//   collect TEXT           -> waits until the advised stream holds TEXT: "collected STREAM"
//   clipboard FORMAT       -> "clipboard FORMAT BYTES" (up to a double zero; text up to its
//                             zero) or "clipboard FORMAT -"
//   hold PATH              -> waits until the file PATH exists: "held"
//   die                    -> ends the process without disconnecting
//   disconnect             -> "disconnected"
#pragma once

#include <string>

namespace dde_test {

std::string escape(const std::string& raw);
std::string unescape(const std::string& text);

} // namespace dde_test
