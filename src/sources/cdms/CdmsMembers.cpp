/*
 * Gives each member role its INVSIG.INI key and its words, and decides which member of a component
 * object serves a role. A configured name is taken only when the object has a member of that name,
 * and the object's own spelling is returned; with none configured, the role's rule of name part
 * and argument count must leave exactly one candidate. A failure comes back as problem text naming
 * the key to set and the object's members, not as an exception. describeCdmsObject lists an
 * object's members for printing.
 */
#include "sources/cdms/CdmsMembers.h"

namespace zelvaro {

const char* cdmsMemberKey(CdmsMemberRole role)
{
    switch (role) {
    case CdmsMemberRole::CommonName:
        return "CommonNameMember";
    case CdmsMemberRole::Descriptions:
        return "DescriptionsMember";
    case CdmsMemberRole::PlacardText:
        return "PlacardTextMember";
    case CdmsMemberRole::DotText:
        return "DotTextMember";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

QString cdmsMemberWords(CdmsMemberRole role)
{
    switch (role) {
    case CdmsMemberRole::CommonName:
        return QStringLiteral("an entry's common name");
    case CdmsMemberRole::Descriptions:
        return QStringLiteral("a DOT record's list of DOT descriptions");
    case CdmsMemberRole::PlacardText:
        return QStringLiteral("a description's placard text");
    case CdmsMemberRole::DotText:
        return QStringLiteral("a description's DOT text");
    }
    return QString();
}

namespace {

bool holds(const QString& name, const char* part)
{
    return name.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// The member names once each (a property's get and put are one name).
QStringList namesOf(const std::vector<CdmsMember>& members)
{
    // The first spelling of each name is kept: Name and NAME give Name.
    QStringList names;
    for (const CdmsMember& m : members)
        if (!names.contains(m.name, Qt::CaseInsensitive)) names << m.name;
    return names;
}

} // namespace

CdmsMemberChoice chooseCdmsMember(CdmsMemberRole role, const CdmsObjectInfo& object,
                                  const QString& configured)
{
    // For example INVSIG.INI [CDMS] CommonNameMember.
    const QString key =
        QStringLiteral("INVSIG.INI [CDMS] %1").arg(QLatin1String(cdmsMemberKey(role)));
    const QStringList all = namesOf(object.members);
    CdmsMemberChoice choice;
    if (!configured.isEmpty()) {
        for (const QString& n : all)
            if (n.compare(configured, Qt::CaseInsensitive) == 0) choice.name = n;
        if (choice.name.isEmpty())
            choice.problem = QStringLiteral("%1=%2 names no member of %3 (%4); its members: %5")
                                 .arg(key, configured, object.interfaceName, object.role,
                                      all.join(QStringLiteral(", ")));
        // A configured name decides alone: when it names no member the rule is not tried.
        return choice;
    }
    QStringList candidates;
    for (const CdmsMember& m : object.members) {
        // Put members are skipped so a property's get and put count as one candidate, as is a name
        // already taken.
        if (m.kind == CdmsMember::Kind::Put || candidates.contains(m.name, Qt::CaseInsensitive))
            continue;
        const int args = int(m.arguments.size());
        bool fits = false;
        switch (role) {
        case CdmsMemberRole::CommonName:
            fits = args == 0 && holds(m.name, "Common");
            break;
        case CdmsMemberRole::Descriptions:
            fits = args == 0 && holds(m.name, "Desc");
            break;
        case CdmsMemberRole::PlacardText:
            fits = args == 1 && holds(m.name, "Placard");
            break;
        case CdmsMemberRole::DotText:
            fits = args == 0 && holds(m.name, "Text") && !holds(m.name, "Placard");
            break;
        }
        if (fits) candidates << m.name;
    }
    // Of DotText and Text, only DotText holds Dot, so it alone is kept; with zero or two holding
    // Dot the candidates stay as they were.
    if (role == CdmsMemberRole::DotText && candidates.size() > 1) {
        QStringList dot;
        for (const QString& c : candidates)
            if (holds(c, "Dot")) dot << c;
        if (dot.size() == 1) candidates = dot;
    }
    if (candidates.size() == 1) {
        choice.name = candidates.first();
        return choice;
    }
    // For example: the member that gives an entry's common name cannot be chosen on ... : several
    // fit (CommonName, CommonText), followed by the key and all member names.
    choice.problem =
        QStringLiteral("the member that gives %1 cannot be chosen on %2 (%3): %4. Set %5 to "
                       "one of its members: %6")
            .arg(
                cdmsMemberWords(role), object.interfaceName, object.role,
                candidates.isEmpty()
                    ? QStringLiteral("no member fits")
                    : QStringLiteral("several fit (%1)").arg(candidates.join(QStringLiteral(", "))),
                key, all.join(QStringLiteral(", ")));
    return choice;
}

QString describeCdmsObject(const CdmsObjectInfo& object)
{
    QString out = QStringLiteral("%1: interface %2\n").arg(object.role, object.interfaceName);
    for (const CdmsMember& m : object.members) {
        const char* kind = m.kind == CdmsMember::Kind::Get   ? "property get"
                           : m.kind == CdmsMember::Kind::Put ? "property put"
                                                             : "method";
        // The kind is padded to 12 characters so the member names line up.
        out += QStringLiteral("  %1  %2(%3)\n")
                   .arg(QString::fromLatin1(kind).leftJustified(12), m.name,
                        m.arguments.join(QStringLiteral(", ")));
    }
    return out;
}

} // namespace zelvaro
