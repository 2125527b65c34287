#pragma once
// Configuration stores in INI files: KIVINIFILE on a file of its own, KIVWININIFILE on
// the program's WIN.INI, kept in the program's configuration folder. Section and key
// names match in any letter case; names and values are trimmed, and a value in quotes
// reads without them. The file is made by the first write and every write replaces it
// whole, through a temporary file renamed over it, so it is never left half written;
// it keeps its mode, and a byte-order mark it starts with. A write that changes nothing
// leaves the file alone. Each change holds a lock on the file while it reads the file
// again and writes it, so programs sharing one file lose none of each other's changes;
// on a file system that keeps no locks (NFS without its lock service) the change is
// made unlocked, as every write there is.
// Names that could never be read back are not written: an empty key, a key holding "="
// or beginning with ";" or "[", a section holding "]", and a name holding a character
// the file's code page, Windows-1252, cannot hold. Nor is a value holding such a
// character: a write of it leaves the file as it was, and a read that would fill in
// such a default answers it without writing it.
// Neither class keeps an error state: a write that fails changes nothing, a read that
// fails gives the default.
#include "classlib/files/KivConfigFile.h"
#include "platform/runtime/FileSpec.h"

#include <cstdint>

namespace library {

class KIVINIFILE : public KIVCONFIGFILE
{
    Q_OBJECT
public:
    explicit KIVINIFILE(const platform::Value &fileName = {}, QObject *parent = nullptr);

    Q_INVOKABLE virtual platform::Value DELETEENTRY(const QString &section, const QString &entry);
    // Removes the section with all its entries.
    Q_INVOKABLE virtual platform::Value DELETESECTION(const QString &section);
    // The key names of the section, in file order; empty for a missing section.
    Q_INVOKABLE virtual platform::ValueArray GETENTRIES(const QString &section);
    // The number the entry begins with (the default when missing or empty), written back
    // as decimal text where the file does not hold that text already.
    Q_INVOKABLE virtual platform::Value GETINT(const QString &section, const QString &entry,
                                               const platform::Value &deflt = {});
    // {key, value} pairs of the section, each read through GETSTRING.
    Q_INVOKABLE platform::ValueArray GETSECTION(const QString &section);
    Q_INVOKABLE virtual platform::ValueArray GETSECTIONS();
    // The entry's text (a missing default is one blank), trailing blanks removed. A
    // missing entry is written with the default, so the file gains every entry asked for.
    Q_INVOKABLE platform::Value GETSTRING(const QString &section, const QString &entry,
                                          const platform::Value &deflt = {}) override;
    Q_INVOKABLE void INIT(const platform::Value &fileName);
    Q_INVOKABLE platform::Value SETINT(const QString &section, const QString &entry,
                                       const platform::Value &number);
    Q_INVOKABLE platform::Value SETSTRING(const QString &section, const QString &entry,
                                          const platform::Value &text) override;
    Q_INVOKABLE virtual platform::Value WRITEINT(const QString &section, const QString &entry,
                                                 const platform::Value &number);
    Q_INVOKABLE platform::Value WRITESTRING(const QString &section, const QString &entry,
                                            const platform::Value &text) override;
    // The file's name without its folder.
    Q_INVOKABLE QString FILENAME() const;
    Q_INVOKABLE QString FULLPATH() const;

protected:
    // The 32 bits stored for the entry, or the default.
    uint32_t readInt(const QString &section, const QString &entry, const platform::Value &deflt) const;
    QString readText(const QString &section, const QString &entry, const platform::Value &deflt) const;

    platform::FILESPEC OFILESPEC;
};

class KIVWININIFILE : public KIVINIFILE
{
    Q_OBJECT
public:
    explicit KIVWININIFILE(QObject *parent = nullptr);

    // Reads alone: nothing is written back.
    Q_INVOKABLE platform::Value GETINT(const QString &section, const QString &entry,
                                       const platform::Value &deflt = {}) override;
    Q_INVOKABLE platform::Value GETSTRING(const QString &section, const QString &entry,
                                          const platform::Value &deflt = {}) override;
    // Names WIN.INI in the program's configuration folder, making the folder when missing.
    Q_INVOKABLE void INIT();

    // The folder WIN.INI lives in.
    static QString folder();
};

} // namespace library
