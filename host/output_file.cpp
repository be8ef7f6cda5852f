// Output files written under a temporary name and renamed when complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/host.h"

namespace {

// The permissions a plain fopen would give: 0666 less the process's umask, read once.
mode_t CreationMode() {
    // The umask can only be read by setting it, so it is replaced for a moment and put straight
    // back. With a umask of 022 the mode comes out as 0644.
    static const mode_t mode = [] {
        const mode_t mask = umask(022);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

// A zero errno is reported as EIO, so that a failure's message does not read as a success.
std::string Reason(int error) { return std::strerror(error != 0 ? error : EIO); }

} // namespace

// Drops any output still open, then starts a new one. For "-" the stream is stdout and no
// temporary name is set; otherwise the data goes to a hidden file beside the target, where
// Commit's rename stays within one directory.
bool HostOutputFile::Open(const std::string &path, std::string *error) {
    Abort();
    path_ = path;
    errno_ = 0;
    if (path == "-") {
        stream_ = stdout;
        return true;
    }
    CreationMode();
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string name = dir + "." + base + ".XXXXXX";
    // The X's are replaced in place, so from here `name` is the real path: "out/a.png" becomes
    // "out/.a.png." and six characters.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot write " + path + ": " + Reason(errno);
        return false;
    }
    // mkostemp creates the file for its owner alone (0600), and the rename would keep that mode.
    fchmod(fd, CreationMode());
    stream_ = fdopen(fd, "wb");
    if (stream_ == nullptr) {
        // Saved first, since close and unlink may overwrite errno.
        const int e = errno;
        close(fd);
        unlink(name.c_str());
        *error = "cannot write " + path + ": " + Reason(e);
        return false;
    }
    temporary_ = name;
    return true;
}

bool HostOutputFile::Write(const void *data, size_t size) {
    if (stream_ == nullptr) return false;
    if (size == 0) return errno_ == 0;
    // The first error is kept; Write goes on returning false after it, and Commit reports it.
    if (std::fwrite(data, 1, size, stream_) != size && errno_ == 0) errno_ = errno != 0 ? errno : EIO;
    return errno_ == 0;
}

bool HostOutputFile::Commit(std::string *error) {
    if (stream_ == nullptr) {
        *error = "cannot write " + path_ + ": " + Reason(errno_);
        return false;
    }
    if (stream_ == stdout) {
        stream_ = nullptr;
        if (std::fflush(stdout) != 0 && errno_ == 0) errno_ = errno;
        if (std::ferror(stdout) && errno_ == 0) errno_ = EIO;
        if (errno_ != 0) {
            *error = "cannot write to standard output: " + Reason(errno_);
            return false;
        }
        return true;
    }
    if (std::ferror(stream_) && errno_ == 0) errno_ = EIO;
    if (std::fflush(stream_) != 0 && errno_ == 0) errno_ = errno;
    // Closing can bring up a write error held back until then, so the rename waits for its result.
    // The stream is closed even after an earlier error.
    const int closed = std::fclose(stream_);
    if (closed != 0 && errno_ == 0) errno_ = errno;
    stream_ = nullptr;
    if (errno_ == 0 && std::rename(temporary_.c_str(), path_.c_str()) != 0) errno_ = errno;
    if (errno_ != 0) {
        unlink(temporary_.c_str());
        temporary_.clear();
        *error = "cannot write " + path_ + ": " + Reason(errno_);
        return false;
    }
    temporary_.clear();
    return true;
}

// Leaves stdout open and removes the temporary file, if one is named. After a successful Commit
// there is nothing left for it to do.
void HostOutputFile::Abort() {
    if (stream_ != nullptr && stream_ != stdout) std::fclose(stream_);
    stream_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

bool HostWriteFile(const std::string &path, std::string_view bytes, std::string *error) {
    HostOutputFile file;
    if (!file.Open(path, error)) return false;
    // The result can be ignored: the error stays in the object and Commit returns it.
    file.Write(bytes.data(), bytes.size());
    return file.Commit(error);
}
