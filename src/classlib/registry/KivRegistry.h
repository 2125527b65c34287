#pragma once
// The configuration-store interface over the registry: one object stands for one key,
// named by a root and a path below it. Its sections are subkeys named relative to that
// key, its entries the key's values (the empty name is the default value). Texts are
// stored as REG_SZ (Windows-1252 bytes with their NUL), numbers as REG_DWORD, string
// lists as REG_MULTI_SZ; any value reads as raw bytes. Like the INI files, a read of a
// value that is missing stores the default, unless the object is read-only.
//
// No key handle is kept between calls: each operation opens what it needs and closes it
// again. Failures never raise: every registry call but the closing of a handle leaves
// its result code in LASTERROR (2 no such key or value, 5 access refused ...), and the
// operation answers FALSE, 0, an empty list or the default. The one thing that raises is
// a target object of the wrong class (the runtime's class-check error).
//
// Besides the values: whole subtrees copied, moved and deleted, hive files saved,
// restored and swapped in, and a key's subtree exported as a REGEDIT4 text file.
#include "classlib/files/KivConfigFile.h"
#include "classlib/registry/RegistryStore.h"
#include "platform/runtime/FileSpec.h"

#include <QByteArray>

#include <cstdint>
#include <memory>

namespace library {

class KIVFILEBIN;
class KIVREGKEYINFO;

// path and name joined into one key path: "/" read as "\", one "\" between them, and no
// trailing "\" unless it follows a drive colon ("C:\"). For paths a caller writes: a
// key's stored name may hold "/" (MIME types such as image/png name keys).
QString REGJOINKEYPATH(const QString &path, const QString &name);

class KIVREGISTRY : public KIVCONFIGFILE
{
    Q_OBJECT
public:
    using HKEY = registry::HKEY;

    // INIT(subKey, root).
    explicit KIVREGISTRY(const platform::Value &subKey = {}, const platform::Value &root = {},
                         QObject *parent = nullptr);

    // Typed operations, in method-table order.
    // Information about the object's own key, or null when it does not open.
    virtual std::unique_ptr<KIVREGKEYINFO> KEYINFO();
    virtual void _CLOSEKEY(HKEY key);
    virtual KIVREGISTRY &_COPYVALUES(const platform::Value &, const platform::Value &) { return *this; }
    // Created or opened with full access whatever READONLY says; 0 when that failed.
    virtual HKEY _CREATEKEY(const QString &section);
    // One REGEDIT4 value line, in the registry's own bytes; empty when the value cannot
    // be read.
    virtual QByteArray _EXPORTENTRYTOSTRING(const QString &section, const QString &entry);
    virtual KIVREGISTRY &_EXPORTSECTIONTOFILE(const QString &section, KIVFILEBIN &file);
    virtual std::unique_ptr<KIVREGKEYINFO> _GETKEYINFO(HKEY key);
    // Opened with KEY_ACCESS; 0 when that failed.
    virtual HKEY _OPENKEY(const QString &section);
    virtual bool READONLY() const { return readOnly_; }
    virtual bool setREADONLY(bool readOnly) { return readOnly_ = readOnly; }
    virtual uint32_t KEY_ALL_ACCESS() const { return registry::KEY_ALL_ACCESS; }
    virtual uint32_t KEY_READ_ACCESS() const { return registry::KEY_READ; }
    virtual uint32_t KEY_ACCESS() const { return readOnly_ ? KEY_READ_ACCESS() : KEY_ALL_ACCESS(); }

    void INIT(const platform::Value &subKey, const platform::Value &root = {});

    // Properties.
    QString SUBKEY() const { return subKey_; }
    // A text is trimmed and loses one leading and one trailing "\"; anything else is
    // ignored.
    QString setSUBKEY(const platform::Value &subKey);
    QString TYPE() const { return type_; }
    QString setTYPE(const platform::Value &type);
    int32_t LASTERROR() const { return lastError_; }
    int32_t setLASTERROR(int32_t code) { return lastError_ = code; }
    HKEY USEKEY() const { return useKey_; }
    // Only the four roots are taken; anything else leaves USEKEY as it was.
    HKEY setUSEKEY(const platform::Value &root);
    QString USEKEYSTRING() const;
    QString FILENAME() const { return subKey_; }
    uint32_t KEYLEVEL() const;

    // Navigation.
    // The section's path from the root; the object's own path for an empty name, the
    // name alone for an object at the root.
    QString BUILDSUBKEY(const QString &name) const;
    std::unique_ptr<KIVREGISTRY> CLONESELF() const;
    std::unique_ptr<KIVREGISTRY> CREATESUBKEYOBJECT(const QString &name) const;
    QString MOVEDOWNTO(const QString &name);
    // A levels value that is not a number counts as 1.
    QString MOVEUPTO(const platform::Value &levels = {});

    // Raw values. GETDATA answers the bytes delivered, the size needed when the buffer
    // is too small, or the size given when the key did not open; a null buffer asks for
    // the size alone.
    uint32_t GETDATA(const QString &section, const QString &entry, void *buffer, uint32_t size);
    uint32_t GETDATASIZE(const QString &section, const QString &entry);
    // 0 when the key or the value is missing.
    uint32_t GETDATATYPE(const QString &section, const QString &entry);
    KIVREGISTRY &PUTDATA(const QString &section, const QString &entry, const void *data, uint32_t size,
                         uint32_t type);

    // Typed values. A missing default is one blank for texts, 0 for numbers and a list of
    // one empty string for lists.
    platform::Value GETSTRING(const QString &section, const QString &entry,
                              const platform::Value &deflt = {}) override;
    int32_t GETINT(const QString &section, const QString &entry, const platform::Value &deflt = {});
    // A value of another type than REG_MULTI_SZ reads as an empty list and is left alone.
    platform::ValueArray GETSTRINGARRAY(const QString &section, const QString &entry,
                                        const platform::Value &deflt = {});
    platform::Value WRITESTRING(const QString &section, const QString &entry,
                                const platform::Value &text) override;
    platform::Value SETSTRING(const QString &section, const QString &entry, const platform::Value &text) override;
    KIVREGISTRY &WRITEINT(const QString &section, const QString &entry, const platform::Value &number);
    KIVREGISTRY &SETINT(const QString &section, const QString &entry, const platform::Value &number);
    KIVREGISTRY &WRITESTRINGARRAY(const QString &section, const QString &entry, const platform::Value &array);

    // Listing and testing.
    platform::ValueArray GETSECTIONS(const QString &section = {});
    platform::ValueArray GETENTRIES(const QString &section = {});
    // {name, value, type code} for each value of a type the typed reads know.
    platform::ValueArray GETSECTION(const QString &section = {});
    bool KEYEXIST(const QString &section = {});
    bool ENTRYEXIST(const QString &section, const QString &entry);
    bool DELETEENTRY(const QString &section, const QString &entry);
    bool DELETEENTRIES(const QString &section);

    // Tree operations. A target is a text (a subkey of this object's key) or a
    // KIVREGISTRY; any other object raises the class-check error and the operation
    // answers FALSE. A copy onto its own source, or of a section into its own subtree,
    // is refused; a copy reports a value the target could not take, and a move deletes
    // nothing unless its copy succeeded.
    bool COPYENTRY(const QString &section, const platform::Value &target, const QString &entry);
    bool COPYENTRIES(const QString &section, const platform::Value &target);
    bool COPYSECTION(const QString &section, const platform::Value &target);
    bool COPYSECTIONS(const QString &section, const platform::Value &target);
    bool MOVEENTRY(const QString &section, const platform::Value &target, const QString &entry);
    bool MOVEENTRIES(const QString &section, const platform::Value &target);
    bool MOVESECTION(const QString &section, const platform::Value &target);
    KIVREGISTRY &MOVESECTIONS(const QString &section, const platform::Value &target);
    // The section and everything below it; true when the section itself went.
    bool DELETESECTION(const QString &section);
    KIVREGISTRY &DELETEONESECTION(const QString &section);
    // Hive files of the object's own key (full access whatever READONLY says).
    bool SAVEKEY(const QString &file);
    bool RESTOREKEY(const QString &file);
    // Registers the file to replace the key the next time the store opens. With no backup
    // name the present contents go to a temporary file, removed again afterwards.
    bool REPLACEKEY(const QString &newFile, const QString &backupFile = {});

    // The section's subtree as a REGEDIT4 file. file is a path or a KIVFILEBIN: one that
    // is open is written at its position with no header and left open; otherwise the
    // file is made whole (through a temporary renamed over it), and only when the whole
    // subtree was exported. FALSE, and nothing written, for a missing section, and for a
    // key or value name holding a line break or another control character, which no
    // REGEDIT4 line can carry (LASTERROR 123): every name of the subtree is checked before
    // the first line goes out, into the caller's open file too. FALSE too when the file
    // cannot be written, with the cause in LASTERROR (112 the disk is full, the file
    // object's ERRORCODE for the caller's open file, where the lines stop at the first
    // that did not go whole: 29 for a mapped file, 6 for one opened for reading).
    bool EXPORTTOFILE(const QString &section, const platform::Value &file);
    bool EXPORTTOFILE(const QString &section, const platform::FILESPEC &file);

    // The late-bound entries: a message by name with dynamic arguments (a missing text is
    // empty, a missing number 0, a missing pointer null; a data block is given as a
    // text, its Windows-1252 bytes). Objects it answers (KEYINFO, CLONESELF ...) belong
    // to this object. An unknown name answers NIL and sets *known false.
    virtual platform::Value send(const QString &name, const platform::ValueArray &args = {}, bool *known = nullptr);
    // ASSIGN messages: LASTERROR, SUBKEY, TYPE, USEKEY, READONLY.
    virtual platform::Value assign(const QString &name, const platform::ValueArray &args, bool *known = nullptr);

    // A section's path joined with the name of one of its subkeys as the registry lists
    // it: the name is taken as it is, "/" and all.
    static QString subkeyPath(const QString &section, const QString &name);

protected:
    // Raises the runtime's class-check error for an argument that is not of the class
    // the operation wants.
    static void classCheckFailed(const char *operation, const platform::Value &given, const char *wanted);

private:
    struct Target;
    class LineSink;
    void queryValue(const QString &section, const QString &entry, uint32_t &type, void *buffer, uint32_t &n);
    Target resolveTarget(const platform::Value &target, const char *operation);
    bool sameKey(const QString &section, const KIVREGISTRY &target) const;
    bool insideSource(const QString &section, const KIVREGISTRY &target) const;
    bool copySubtrees(const QString &section, KIVREGISTRY &target);
    bool makeKey(KIVREGISTRY &target);
    bool exportTo(const QString &section, LineSink &sink);
    bool exportSection(const QString &section, LineSink &sink);
    platform::ValueArray listNames(const QString &section, bool values);
    QByteArray readData(const QString &section, const QString &entry, uint32_t &type, bool &ok);
    void storeText(const QString &section, const QString &entry, const QString &text);

    QString subKey_;
    QString type_;
    int32_t lastError_ = 0;
    HKEY useKey_ = 0;
    bool readOnly_ = false;
};

} // namespace library
