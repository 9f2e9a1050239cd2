#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tv {

// `tillvane save show FILE [--password P]`: `args` are the words after "save".
// Prints the file's content as one JSON object on one line: a key-value save file
// as its decrypted document, a legacy save as its `GameData` record. Returns 0;
// 1 with one line on `err` when the file cannot be read or is no save file; 2 for
// a malformed command line.
int runSaveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tv
