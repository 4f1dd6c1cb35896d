#include "raster/save_file.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace saveFile {

namespace {
// A target that is a symbolic link is saved into the file it points at.
std::string resolveTarget(const std::string& target)
{
    std::error_code ec;
    if (std::filesystem::is_symlink(target, ec)) {
        auto real = std::filesystem::weakly_canonical(target, ec);
        if (!ec) return real.string();
    }
    return target;
}
}  // namespace

int createTemp(const std::string& target, std::string& tempName)
{
    std::string real = resolveTarget(target);
    std::vector<char> tmpl(real.begin(), real.end());
    const char suffix[] = ".tmp-XXXXXX";
    tmpl.insert(tmpl.end(), suffix, suffix + sizeof suffix);  // with the NUL
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    mode_t mode;
    if (::stat(real.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    tempName.assign(tmpl.data());
    return fd;
}

bool commit(int fd, const std::string& temp, const std::string& target)
{
    bool ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp.c_str(), resolveTarget(target).c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void discard(int fd, const std::string& temp)
{
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
}

}  // namespace saveFile
