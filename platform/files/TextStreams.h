#pragma once
// Text files of the install log and pref.txt. Reading accepts LF, CR and CRLF
// line ends (logs written on older Macs end lines with CR); writing is UTF-8
// with LF.
#include "FolderItem.h"
#include <QString>
#include <functional>
#include <string_view>

class TextInputStream {
public:
    virtual ~TextInputStream() = default;
    virtual QString ReadLine() = 0;   // next line without its terminator; "" at end
    // EOF in the framework's terms; named Eof here since EOF is a C macro.
    virtual bool Eof() const = 0;     // true once the last line has been read
    virtual void Close() = 0;
};

class TextOutputStream {
public:
    virtual ~TextOutputStream() = default;   // without a successful Close, nothing is replaced
    virtual void WriteLine(const QString& text) = 0;
    // A line already in the file's bytes (UTF-8), for a writer of many.
    virtual void WriteBytesLine(std::string_view bytes) = 0;
    // Puts the written text in place of the old file. Fails, leaving the old
    // file as it was, when any write or the final replace failed.
    virtual FileResult Close() = 0;

    // Called by Close once the text is on disk, before it takes the file's
    // name, with the written file open: for what must be on record before
    // that name can reach the disk (a pass's journal). A failure it returns
    // is Close's, and the old file stays as it was.
    using BeforeNaming = std::function<FileResult(int fd)>;
    void SetBeforeNaming(BeforeNaming hook) { m_beforeNaming = std::move(hook); }

protected:
    BeforeNaming m_beforeNaming;
};
