#pragma once
// The prayer table prayers.dbf (memo file prayers.dbt, index prname.ntx on the title):
// one record per prayer with its title, rich text and font specification.
#include "data/DataServer.h"

// The 6 fields, in their declared order: X(name, type, length, decimals).
#define VL_VLPRAYERS_FIELDS(X) \
    X(PRNAME, 'C', 30, 0) X(PRTYP, 'C', 1, 0) X(PRTEXT, 'M', 10, 0) \
    X(TXCTR, 'C', 1, 0) X(TXORI, 'C', 1, 0) X(P_FONT, 'C', 51, 0)

namespace data {

#define VL_VLPRAYERS_SPEC(FIELD, TYPE, LEN, DEC) VL_FIELDSPEC_CLASS(VLPRAYERS, FIELD, TYPE, LEN, DEC)
VL_VLPRAYERS_FIELDS(VL_VLPRAYERS_SPEC)
#undef VL_VLPRAYERS_SPEC

class VLPRAYERS : public platform::db::DBSERVER
{
public:
    static constexpr int kTitleWidth = 30;

    // Arguments as LAYOUTS takes them. With none, "prayers.dbf" of the data folder,
    // shared and read-write, in title order when prname.ntx exists. Check isOpen() after.
    explicit VLPRAYERS(const platform::Value &fileName = platform::Value(), const platform::Value &shared = platform::Value(),
                       const platform::Value &readOnly = platform::Value(), const platform::Value &driver = platform::Value());

    platform::db::FieldDescList FIELDDESC() const override { return fieldDescription(); }
    platform::db::IndexDescList INDEXLIST() const override { return indexList(); }
    static platform::db::FieldDescList fieldDescription();
    static platform::db::IndexDescList indexList();

    // An empty prayer table (no index).
    static void createTable(const QString &path);

    // The title as PRNAME holds it and as the index is searched: trimmed, then cut and
    // padded to 30. The one form for writing a title and for seeking it.
    static QString prayerTitle(const QString &title);
    // Seeks the title on the controlling index (ERROR EG_NOORDER, through the error
    // block, when prname.ntx is not open).
    bool seekTitle(const QString &title);
    // Puts the server on the prayer stored under the title (as seekTitle looks it up): by
    // the title index, or through the table from the top while prname.ntx is not open
    // (the start-up removes it when it cannot build it, and the next start or a reindex
    // makes it again). False, at the end, when there is none.
    bool findTitle(const QString &title);

    const ServerState &serverState() const { return state_; }

    VL_VLPRAYERS_FIELDS(VL_FIELD_PROPERTY)

protected:
    void PREINIT();

private:
    ServerState state_;
};

} // namespace data
