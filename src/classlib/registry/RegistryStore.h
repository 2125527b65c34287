#pragma once
// The registry the library's registry class works on. Linux has none, so the program
// keeps its own in one SQLite file in its configuration folder, with the Windows
// registry's rules: four roots; keys named by paths of components joined by "\", names
// matched in any letter case and kept as first written; subkeys listed sorted without
// regard to case, values in the order they were created (a rewritten value keeps its
// place); a value is a type code and a string of bytes; every key has a class text and
// the time of its last change (a value set or deleted, a subkey made or removed).
//
// The functions answer the registry API's result codes (0 success, 2 no such key or
// value, 5 access refused, 6 not a key handle, 234 buffer too small, 259 no more items,
// 1009 the store file is not a registry, 1018 the key was deleted since it was opened
// ...). Each call that changes something is one transaction: it is in the file whole
// or not at all, whoever else uses the file at the same time and whenever the process
// dies. Several processes may share the store; a writer waits up to half a minute for
// another to finish before it gives up with ERROR_BUSY.
//
// A store file that is not one of ours, or is found damaged, is never written: every
// call answers ERROR_BADDB (one warning names the file and why) until the store is
// closed or its path changes; one with a symbolic link in its place answers
// ERROR_CANTOPEN (the folders on its way may be links). A new store, and a new hive
// file, can be read and written by their user alone. A store that cannot be written (a
// read-only file, folder or disk, a full disk) can still be read; the calls that change
// answer ERROR_ACCESS_DENIED or ERROR_DISK_FULL.
//
// Hive files, which hold one key's subtree (its values and all keys below it, with
// their classes, values and times), are files of ours: a key saved by RegSaveKey is
// read back by RegRestoreKey and RegReplaceKey, nothing else. Their names are taken as
// the runtime's file functions take them (platform::resolvePath); a failure of the file
// answers the Windows code of the system's error (2 a missing file or folder, 5 refused
// or a read-only disk, 112 a full one).
//
// All calls come from the user-interface thread.
#include <QString>

#include <cstdint>

namespace library::registry {

// A key handle: one of the four roots, or a key opened by RegOpenKeyEx or RegCreateKeyEx
// until RegCloseKey. 0 is no key.
using HKEY = uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;

// Access rights a key is opened with. A handle without KEY_SET_VALUE cannot set or
// delete values (5), one without KEY_CREATE_SUB_KEY cannot create subkeys below it.
enum : uint32_t {
    KEY_QUERY_VALUE = 0x0001,
    KEY_SET_VALUE = 0x0002,
    KEY_CREATE_SUB_KEY = 0x0004,
    KEY_ENUMERATE_SUB_KEYS = 0x0008,
    KEY_NOTIFY = 0x0010,
    KEY_CREATE_LINK = 0x0020,
    KEY_READ = 0x00020019,
    KEY_WRITE = 0x00020006,
    KEY_ALL_ACCESS = 0x000F003F,
};

// Value types. Types above these are kept as they are written.
enum : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
    REG_RESOURCE_LIST = 8,
};

// RegCreateKeyEx's disposition.
enum : uint32_t { REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2 };

// Result codes.
enum : int32_t {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_INVALID_NAME = 123,
    ERROR_BAD_PATHNAME = 161,
    ERROR_BUSY = 170,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_BADDB = 1009,
    ERROR_CANTOPEN = 1011,
    ERROR_CANTREAD = 1012,
    ERROR_CANTWRITE = 1013,
    ERROR_REGISTRY_CORRUPT = 1015,
    ERROR_REGISTRY_IO_FAILED = 1016,
    ERROR_NOT_REGISTRY_FILE = 1017,
    ERROR_KEY_DELETED = 1018,
};

// A time as the registry keeps it: 100-nanosecond steps since 1 January 1601, UTC.
using FILETIME = uint64_t;

// Paths: components joined by "\"; one trailing "\" is allowed. An empty path names the
// key the handle stands for. A path that begins with "\" or holds an empty component
// gives ERROR_BAD_PATHNAME; a component of more than 255 characters, or a value name of
// more than 16,383, ERROR_INVALID_PARAMETER.

int32_t RegOpenKeyEx(HKEY key, const QString &subKey, uint32_t options, uint32_t access, HKEY *result);
// Opens the key, making it and every missing key on the way (each with the class text);
// the disposition tells which happened (may be null).
int32_t RegCreateKeyEx(HKEY key, const QString &subKey, uint32_t reserved, const QString &keyClass,
                       uint32_t options, uint32_t access, HKEY *result, uint32_t *disposition);
// Closing a root, or 0, does nothing and succeeds; an unknown handle gives 6.
int32_t RegCloseKey(HKEY key);

// What the key holds: the number of subkeys and values, the longest subkey name and
// value name in characters (without a terminating NUL), the largest value in bytes and
// the time of the key's last change. Any pointer may be null.
int32_t RegQueryInfoKey(HKEY key, uint32_t *subKeys, uint32_t *maxSubKeyLen, uint32_t *values,
                        uint32_t *maxValueNameLen, uint32_t *maxValueLen, FILETIME *lastWriteTime);

// The index-th subkey name (sorted without regard to case) or value name (creation
// order). length holds the room in characters, the terminating NUL counted: a name of
// length or more characters gives ERROR_MORE_DATA and no name; on success it holds the
// name's length. An index past the end gives ERROR_NO_MORE_ITEMS.
int32_t RegEnumKeyEx(HKEY key, uint32_t index, QString *name, uint32_t *length);
int32_t RegEnumValue(HKEY key, uint32_t index, QString *name, uint32_t *length);

// A value: its type and bytes. With data null, size (when not null) receives the size.
// With data, size holds the room: a larger value gives ERROR_MORE_DATA with size set
// to the size needed and nothing copied; otherwise its bytes are copied and size set.
// The empty name is the key's default value.
int32_t RegQueryValueEx(HKEY key, const QString &valueName, uint32_t *type, uint8_t *data, uint32_t *size);
int32_t RegSetValueEx(HKEY key, const QString &valueName, uint32_t reserved, uint32_t type,
                      const uint8_t *data, uint32_t size);
int32_t RegDeleteValue(HKEY key, const QString &valueName);
// Deletes a key that has no subkeys (with them: ERROR_ACCESS_DENIED), with its values.
// A root cannot be deleted. An empty path deletes the handle's own key, which needs a
// handle opened with the right to delete (0x00010000, part of KEY_ALL_ACCESS).
int32_t RegDeleteKey(HKEY key, const QString &subKey);

// Writes the key's subtree to the hive file. The file is written under a temporary
// name in its folder and renamed over the old one when it is complete, so a failed save
// leaves an existing file as it was; a symbolic link in the file's place is refused
// (ERROR_ACCESS_DENIED) and what it points at is left alone.
int32_t RegSaveKey(HKEY key, const QString &file);
// Replaces the key's values and subkeys with those of the hive file, in one step. A
// missing file gives ERROR_FILE_NOT_FOUND, a file that is not a hive of ours (or is
// damaged) ERROR_NOT_REGISTRY_FILE, and the key is then left as it was. The handle needs
// KEY_SET_VALUE and KEY_CREATE_SUB_KEY; flags are not used. Handles open on keys below
// the key see them deleted (ERROR_KEY_DELETED).
int32_t RegRestoreKey(HKEY key, const QString &file, uint32_t flags);
// Registers that the key (subKey below it, or the key itself when empty) is to be
// replaced by the hive file's contents the next time the store is opened: the next time
// the program starts, or after closeRegistryStore. The key's present contents are saved
// to oldFile first (as RegSaveKey does); the new file is checked and its contents taken
// into the store at once, so later changes to the file do not matter. oldFile must be
// named (ERROR_INVALID_PARAMETER); when it cannot be written nothing is registered. A
// later registration for the same key takes the place of an earlier one; one for a key
// deleted meanwhile is dropped with a warning.
int32_t RegReplaceKey(HKEY key, const QString &subKey, const QString &newFile, const QString &oldFile);

// The store file: "registry.sqlite" in the program's configuration folder
// (QStandardPaths::AppConfigLocation), made with the folder on first use. The store is
// opened on first use and opened again when this path changes (tests point
// XDG_CONFIG_HOME at a folder of their own).
QString registryStorePath();
// Closes the store; every open key handle becomes invalid (6). The next call opens it
// again and carries out the replacements registered by RegReplaceKey.
void closeRegistryStore();

} // namespace library::registry
