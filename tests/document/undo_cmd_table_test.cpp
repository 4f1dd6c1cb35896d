/*
 * Checks the command table against an expected row for every command: each command index must map
 * to one data type and one set of refresh flags, and undoCmd::getDataType and
 * undoCmd::getUpdateType must return exactly those. Flags are written as comma-separated names so
 * each row reads like the table, and parseFlags turns them into the bit set the lookups return.
 * Indices past the end of the table must give uddtNothing and no flags.
 */
#include "document/undo_cmd_table.h"

#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// Builds the bit set by OR-ing the constant for each comma-separated name, so "Layer,Mask" gives
// udutLayer | udutMask. An empty string yields no token from getline, so the result stays 0. An
// unknown or misspelt name, or an empty token as in "Layer,,Mask", makes map::at throw, which
// fails the test instead of silently dropping a flag.
udUpdateType parseFlags(const std::string& list)
{
    // Static, so the map is built once for all rows. Each key is the udut constant's name without
    // its prefix.
    static const std::map<std::string, udUpdateType> names = {
        {"All", udutAll},         {"Canvas", udutCanvas},
        {"Repos", udutRepos},     {"ActSize", udutActSize},
        {"Heavy", udutHeavy},     {"Ptr", udutPtr},
        {"Layer", udutLayer},     {"Mask", udutMask},
        {"Ants", udutAnts},       {"NoActiveLayer", udutNoActiveLayer},
        {"NoRefreshFlow", udutNoRefreshFlow}, {"ChgLayerView", udutChgLayerView},
        {"NoChgView", udutNoChgView}};
    udUpdateType set = 0;
    std::stringstream in(list);
    for (std::string name; std::getline(in, name, ',');) set |= names.at(name);
    return set;
}

}  // namespace

// Every command's data type and refresh flags, row by row as the manager's
// command table gives them (I image, C command, A alpha, V value, X complex,
// M mask).
TEST(UndoCmdTable, DataTypesAndFlagsOfEveryCommand)
{
    // The array is sized by kUndoCmdCount. More rows than that will not compile. With fewer rows,
    // the trailing entries are zero-initialised with type '\0', and types.at rejects that by
    // throwing, so the table and this list must grow together.
    const struct {
        char type;
        const char* flags;
    } rows[kUndoCmdCount] = {
        {'I', ""}, {'I', ""}, {'I', ""}, {'I', ""}, {'I', ""}, {'I', ""}, {'I', ""},                   // 0-6
        {'C', ""}, {'C', ""}, {'C', ""}, {'C', ""}, {'C', ""},                                         // 7-11
        {'C', "All"}, {'C', "All"}, {'C', "All"}, {'C', "All"},                                        // 12-15
        {'A', "Heavy,Ptr"},                                                                            // 16
        {'V', "All"},                                                                                  // 17
        {'V', "All,NoRefreshFlow,ChgLayerView"},                                                       // 18
        {'V', "All,NoRefreshFlow"},                                                                    // 19
        {'V', "All,NoRefreshFlow,ChgLayerView"},                                                       // 20
        {'V', "All,NoRefreshFlow,ChgLayerView"},                                                       // 21
        {'V', "All,NoActiveLayer,NoRefreshFlow,ChgLayerView"},                                         // 22
        {'V', "All"},                                                                                  // 23
        {'V', "Layer,Mask,Ants"},                                                                      // 24
        {'V', "Layer,NoChgView"},                                                                      // 25
        {'V', "Layer"},                                                                                // 26
        {'V', "All,Canvas,ChgLayerView"},                                                              // 27
        {'X', "All,Ptr"},                                                                              // 28
        {'X', "All,Canvas,Heavy"},                                                                     // 29
        {'I', ""},                                                                                     // 30
        {'X', "All,Canvas,Heavy"},                                                                     // 31
        {'X', "All,Heavy"}, {'X', "All,Heavy"}, {'X', "All,Heavy"}, {'X', "All,Heavy"},                // 32-35
        {'X', "All"},                                                                                  // 36
        {'X', "All,ActSize,Heavy"},                                                                    // 37
        {'X', "All,Heavy"},                                                                            // 38
        {'X', "All,Canvas,Heavy"},                                                                     // 39
        {'X', "All,Canvas,Heavy,Mask,Ants"},                                                           // 40
        {'X', "All,Heavy"},                                                                            // 41
        {'X', "All,Heavy,Ptr"},                                                                        // 42
        {'X', "All,Heavy,Layer"},                                                                      // 43
        {'X', "All,Heavy,Ptr"},                                                                        // 44
        {'X', "All,Canvas,Heavy"},                                                                     // 45
        {'X', "All,Heavy"},                                                                            // 46
        {'X', "All,Layer"},                                                                            // 47
        {'X', "All,Canvas,Heavy"},                                                                     // 48
        {'X', "All,Canvas,Heavy,Mask,Ants"},                                                           // 49
        {'X', "All,Ptr"}, {'X', "All,Ptr"}, {'X', "All,Ptr"},                                          // 50-52
        {'X', "All,Ptr,NoActiveLayer,NoRefreshFlow"},                                                  // 53
        {'X', "All,Canvas"},                                                                           // 54
        {'X', "All,Canvas,Repos,Heavy"}, {'X', "All,Canvas,Repos,Heavy"}, {'X', "All,Canvas,Repos,Heavy"},  // 55-57
        {'M', "Heavy,Mask,Ants"}, {'M', "Heavy,Mask,Ants"}, {'M', "Heavy,Mask,Ants"}, {'M', "Heavy,Mask,Ants"},  // 58-61
        {'M', "Mask,Ants"}, {'M', "Mask,Ants"}, {'M', "Mask,Ants"}, {'M', "Mask,Ants"},                // 62-65
        {'M', "Mask"},                                                                                 // 66
        {'M', "Heavy,Mask,Ants"},                                                                      // 67
        {'M', "NoChgView"},                                                                            // 68
    };
    // Maps the one-letter codes used in the rows to the data-type constants. A row with any other
    // letter throws from at.
    const std::map<char, udDataType> types = {{'I', uddtImage}, {'C', uddtCmd},     {'A', uddtAlpha},
                                              {'V', uddtValue}, {'X', uddtComplex}, {'M', uddtMask}};
    // Casts each index from 0 to kUndoCmdCount - 1 to udCmdName, so every position in the table is
    // checked, whether or not it has a named enumerator.
    for (int cn = 0; cn < kUndoCmdCount; ++cn) {
        // Tags each failure with the command index, which matches the index comments beside the
        // rows.
        SCOPED_TRACE(cn);
        EXPECT_EQ(undoCmd::getDataType(udCmdName(cn)), types.at(rows[cn].type));
        // An empty flag string parses to 0, so the image and plain command rows also assert that
        // no refresh flag is set at all.
        EXPECT_EQ(undoCmd::getUpdateType(udCmdName(cn)), parseFlags(rows[cn].flags));
    }
    // A stray value outside the table does nothing.
    EXPECT_EQ(undoCmd::getDataType(udCmdName(69)), uddtNothing);
    // The value 69, one past the last row (68), and the far value 255 must both fall back to
    // uddtNothing and an empty flag set.
    EXPECT_EQ(undoCmd::getUpdateType(udCmdName(255)), 0);
}
