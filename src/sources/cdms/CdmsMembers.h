#pragma once

// What the CDMS components' objects offer, as their type information says,
// and the rule that picks the members the retrieval calls where the
// components' own names are not fixed (CdmsMember, CdmsObjectInfo,
// chooseCdmsMember). Platform-neutral: the COM route reads the members,
// this decides.

#include <QString>
#include <QStringList>
#include <vector>

namespace zelvaro {

struct CdmsMember {
    enum class Kind { Method, Get, Put };
    QString name;
    Kind kind = Kind::Method;
    QStringList arguments; // each "name type"
};

// One object the retrieval meets: its role ("names entry"), its interface
// and its members.
struct CdmsObjectInfo {
    QString role;
    QString interfaceName;
    std::vector<CdmsMember> members;
};

// The members whose names the libraries define.
enum class CdmsMemberRole { CommonName, Descriptions, PlacardText, DotText };

// INVSIG.INI's key in [CDMS] for a role, and the role in words.
const char* cdmsMemberKey(CdmsMemberRole role);
QString cdmsMemberWords(CdmsMemberRole role);

struct CdmsMemberChoice {
    QString name;    // the member to call; empty when none could be chosen
    QString problem; // why not: the role, the candidates, the key to set
};

// The member for a role: the one `configured` names (a name the object
// does not have is refused), else the one the rule finds:
// - common name: the one member without arguments whose name holds "Common";
// - descriptions: the one member without arguments whose name holds "Desc";
// - placard text: the one member of one argument whose name holds "Placard";
// - DOT text: the one member without arguments whose name holds "Text" but
//   not "Placard" (of several, the one that also holds "Dot").
// Names compare without regard to case. Zero or several candidates: no
// choice, and the problem names them.
CdmsMemberChoice chooseCdmsMember(CdmsMemberRole role, const CdmsObjectInfo& object,
                                  const QString& configured);

// An object and its members as --cdms-members prints them.
QString describeCdmsObject(const CdmsObjectInfo& object);

} // namespace zelvaro
