#pragma once
// libsane's functions, looked up at run time: a machine without SANE still runs the
// program, with scanning switched off. One set of function pointers serves the whole
// process; each loaded SourceManagerLibrary counts as one load of the library.
//
// SANE, once loaded, stays loaded for the rest of the process: the source manager starts
// it once and never ends it, since every start keeps a little of SANE's memory for good.
// These functions belong to the user-interface thread; a scan's worker thread takes a
// copy of the functions it calls with it.
#include <QString>
#include <sane/sane.h>

namespace images::twain {

struct SaneApi {
    SANE_Status (*init)(SANE_Int *version, SANE_Auth_Callback authorize) = nullptr;
    void (*exit)() = nullptr;
    SANE_Status (*getDevices)(const SANE_Device ***list, SANE_Bool localOnly) = nullptr;
    SANE_Status (*open)(SANE_String_Const name, SANE_Handle *handle) = nullptr;
    void (*close)(SANE_Handle handle) = nullptr;
    const SANE_Option_Descriptor *(*getOptionDescriptor)(SANE_Handle handle, SANE_Int option) = nullptr;
    SANE_Status (*controlOption)(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value,
                                 SANE_Int *info) = nullptr;
    SANE_Status (*getParameters)(SANE_Handle handle, SANE_Parameters *params) = nullptr;
    SANE_Status (*start)(SANE_Handle handle) = nullptr;
    SANE_Status (*read)(SANE_Handle handle, SANE_Byte *data, SANE_Int maxLength, SANE_Int *length) = nullptr;
    void (*cancel)(SANE_Handle handle) = nullptr;
    SANE_String_Const (*strstatus)(SANE_Status status) = nullptr;
};

// The functions while a library is loaded; null otherwise.
const SaneApi *saneApi();

// Loads the library of that path (a file name alone is looked up as the dynamic linker
// does) and, the first time, resolves the functions. False when it does not load or
// lacks one of them. Every successful load is matched by one unloadSane().
bool loadSane(const QString &path);
void unloadSane();

// The file a library name stands for: the path itself when it names a folder, else the
// first folder of the usual library folders holding it; empty when none does.
QString findLibraryFile(const QString &name);

// The SANE status as the library words it ("Error during device I/O").
QString saneStatusText(SANE_Status status);
// The same through the functions given (a worker thread's copy).
QString saneStatusText(const SaneApi &api, SANE_Status status);

} // namespace images::twain
