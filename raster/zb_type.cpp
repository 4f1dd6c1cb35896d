/*
 * Registry readers and writers with defaults. Each reader leaves v at def and returns false when
 * the read fails. Writers pass the value straight through. Floats are stored and read as doubles.
 */
#include "raster/zb_type.h"

#include <cfloat>
#include <cmath>

namespace zBType {

bool regReadInteger(platform::TRegistry& reg, const std::string& name, int32_t& v, int32_t def)
{
    if (reg.ReadInteger(name, v)) return true;
    // On failure v always ends as def, so callers may use v without checking the result.
    v = def;
    return false;
}

bool regReadBool(platform::TRegistry& reg, const std::string& name, bool& v, bool def)
{
    if (reg.ReadBool(name, v)) return true;
    v = def;
    return false;
}

bool regReadFloat(platform::TRegistry& reg, const std::string& name, float& v, float def)
{
    double d;
    // A double beyond the float range does not fit: read as missing.
    if (reg.ReadFloat(name, d) && std::fabs(d) <= double(FLT_MAX)) {
        v = float(d);
        return true;
    }
    v = def;
    return false;
}

bool regReadString(platform::TRegistry& reg, const std::string& name, std::string& v, const std::string& def)
{
    if (reg.ReadString(name, v)) return true;
    v = def;
    return false;
}

bool regWriteInteger(platform::TRegistry& reg, const std::string& name, int32_t v) { return reg.WriteInteger(name, v); }
bool regWriteBool(platform::TRegistry& reg, const std::string& name, bool v) { return reg.WriteBool(name, v); }
// Widening a float to double is exact, so regReadFloat gives back the same float.
bool regWriteFloat(platform::TRegistry& reg, const std::string& name, float v) { return reg.WriteFloat(name, double(v)); }
bool regWriteString(platform::TRegistry& reg, const std::string& name, const std::string& v)
{
    return reg.WriteString(name, v);
}

}  // namespace zBType
