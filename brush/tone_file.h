// The tone set file (.lts): a PTST header chunk, then per pattern an LPAT
// chunk directly followed by an LTNL image chunk holding its 8-bit image.
//
// Both answer 0 or the error code of the tone set file: 4 missing, 5 cannot
// create, 6 cannot open, 8 write error, 9 read error, 10 chunk longer than
// the file, 11 chunk shorter than its record and name, 12 version too new,
// 14 bad image chunk kind, 15 bad record, 16 wrong tag, 17 wrong size, 20
// unknown pattern kind, 37 empty set, 48 pattern could not be added.
// The reader treats the file as hostile; the writer never replaces the old
// file unless the whole set was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CToneMngr;

int WriteToneSetFile(const std::string& path, CToneMngr& mngr);
// A pattern that cannot be read is passed over with its image chunk; the
// patterns read are kept and the warning tells how many are missing. With
// none read the answer is 37, or 9 or 10 for a chunk frame cut short.
int ReadToneSetFile(const std::string& path, CToneMngr& mngr, bool append);
