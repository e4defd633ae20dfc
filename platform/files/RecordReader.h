#pragma once
// Reads a record file of the installer's (a receipt, the install log) line by
// line, as untrusted input: the file may have been edited, replaced by a link,
// a FIFO or a device, or grown without end. It is opened without following a
// link and without waiting, taken only when it is a regular file, and read in
// small pieces, so memory holds one piece and one line, never the file. A file
// larger than its bound, or a line longer than kLineLimit, stops the reading
// with an error: a record that big was not written by the installer.
//
// Lines end with LF, CR or CRLF (logs written on older Macs end lines with
// CR), or with LF alone for a record whose lines may carry a CR; they are
// given as the file's bytes, without their end.
#include "FileError.h"
#include "OwnedDescriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/stat.h>

class RecordReader {
public:
    struct Options {
        bool ownedByUser = false;    // a file of another user is refused (EPERM)
        bool lineFeedOnly = false;   // CR is a byte of its line, not an end
        bool toSizeAtOpen = false;   // no further than the file's size when it was opened
    };

    // No line the installer writes comes near this: a path is at most a few
    // thousand bytes.
    static constexpr size_t kLineLimit = 64 * 1024;

    // Opens file; on failure Error() says why (a link is refused with ELOOP,
    // anything but a regular file with EINVAL, a file over limit bytes with
    // EFBIG) and NextLine gives nothing.
    RecordReader(const std::filesystem::path& file, int64_t limit);
    RecordReader(const std::filesystem::path& file, int64_t limit, Options options);
    // Reads the first length bytes of the file open at fd (not taken over;
    // file names it in errors), which must be there: one that ends before is
    // refused as cut short.
    RecordReader(int fd, const std::filesystem::path& file, int64_t length, Options options);

    // The next line; nullopt at the end of the file, or when reading failed
    // (Error() set then).
    std::optional<std::string> NextLine();
    const FileError& Error() const { return m_error; }
    // Whether the last line given had no end: the file stops in its middle
    // (a write cut short by a kill).
    bool LastLineCut() const { return m_lastCut; }
    // The file as it was when it was opened (the path constructor only).
    const struct stat& Status() const { return m_status; }

private:
    bool Fill();   // reads the next piece; false at the end or on an error
    void Refuse(FileAction action, int code, const QString& detail = {});

    std::filesystem::path m_file;
    int64_t m_limit;
    Options m_options;
    int64_t m_end = -1;         // bytes to read in all; -1: to the end of the file
    struct stat m_status {};
    OwnedDescriptor m_fd;
    FileError m_error;
    std::string m_buffer;       // read, not yet given out
    size_t m_position = 0;      // where the next line starts in m_buffer
    int64_t m_read = 0;         // bytes read so far
    bool m_atEnd = false;
    bool m_afterCr = false;     // the last line ended with CR: a following LF belongs to it
    bool m_lastCut = false;
};
