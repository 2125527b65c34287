#include "data/VlPrayers.h"

#include "platform/db/WorkArea.h"

using platform::Value;
using platform::db::FIELDSPEC;
using platform::db::HYPERLABEL;

namespace data {

#define VL_VLPRAYERS_SPEC_INIT(FIELD, TYPE, LEN, DEC)                                                                  \
    VLPRAYERS_##FIELD::VLPRAYERS_##FIELD()                                                                             \
        : FIELDSPEC(HYPERLABEL(QStringLiteral(#FIELD), fieldCaption(QStringLiteral(#FIELD)), QString(),                \
                               QStringLiteral("VLPRAYERS_" #FIELD)),                                                   \
                    TYPE, LEN, DEC)                                                                                    \
    {                                                                                                                  \
    }
VL_VLPRAYERS_FIELDS(VL_VLPRAYERS_SPEC_INIT)
#undef VL_VLPRAYERS_SPEC_INIT

VLPRAYERS::VLPRAYERS(const Value &fileName, const Value &shared, const Value &readOnly, const Value &driver)
{
    state_.CNAME = QStringLiteral("prayers.dbf");
    state_.XDRIVER = Value(QStringLiteral("DBFNTX"));
    state_.LSHAREDMODE = true;
    state_.LREADONLYMODE = false;
    state_.NORDER = 1;

    takeModeArguments(state_, shared, readOnly, driver);
    PREINIT();
    bool defaultTable = false;
    const platform::FILESPEC spec = dataTableSpec(state_, fileName, defaultTable);
    openDeclared(spec, state_.LSHAREDMODE, state_.LREADONLYMODE, state_.XDRIVER,
                 HYPERLABEL(QStringLiteral("VLPRAYERS"), QStringLiteral("VLPRAYERS"), QString(), QStringLiteral("VLPRAYERS")),
                 state_.CDBFPATH, defaultTable, state_.NORDER);
}

void VLPRAYERS::PREINIT() { state_.CDBFPATH = _GETNETPATH(); }

platform::db::FieldDescList VLPRAYERS::fieldDescription()
{
    platform::db::FieldDescList list;
    list.reserve(6);
#define VL_VLPRAYERS_ENTRY(FIELD, TYPE, LEN, DEC)                                                                      \
    list.push_back({QStringLiteral(#FIELD), QStringLiteral(#FIELD), std::make_unique<VLPRAYERS_##FIELD>()});
    VL_VLPRAYERS_FIELDS(VL_VLPRAYERS_ENTRY)
#undef VL_VLPRAYERS_ENTRY
    return list;
}

platform::db::IndexDescList VLPRAYERS::indexList()
{
    return {{QStringLiteral("Prname.ntx"), QString(),
             {{QStringLiteral("Prname"), true, true, QStringLiteral("PRNAME"), QString()}}}};
}

void VLPRAYERS::createTable(const QString &path) { data::createTable(path, fieldDescription()); }

QString VLPRAYERS::prayerTitle(const QString &title) { return storedText(title.trimmed(), kTitleWidth); }

bool VLPRAYERS::seekTitle(const QString &title) { return SEEK(Value(prayerTitle(title))); }

bool VLPRAYERS::findTitle(const QString &title)
{
    if (ORDER() > 0)
        return seekTitle(title) && !EOF_();
    // The key the index would hold: the stored title as it is, padded to its width.
    const QString wanted = prayerTitle(title);
    return LOCATE([wanted](platform::db::WorkArea &a) {
               return storedText(a.fieldGet(u"PRNAME").toText(), kTitleWidth) == wanted;
           }) &&
           !EOF_();
}

} // namespace data
