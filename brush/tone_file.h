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
#include <memory>
#include <string>
#include <vector>

class CPatObj;
class CToneMngr;
class TChannel;

int WriteToneSetFile(const std::string& path, CToneMngr& mngr);
// A pattern of mngr's kinds from its 72-byte description record (the set
// file's, which the event stream stores too), its name and image (nullptr
// for a generated tone stored without one); nullptr for an unknown kind or
// a bitmap pattern without image.
std::unique_ptr<CPatObj> makePatternFromRecord(CToneMngr& mngr, const uint8_t* rec, const std::string& name,
                                               const TChannel* ch);
// A pattern that cannot be read is passed over with its image chunk; the
// patterns read are kept and the warning tells how many are missing. With
// none read the answer is 37, or 9 or 10 for a chunk frame cut short.
int ReadToneSetFile(const std::string& path, CToneMngr& mngr, bool append);
