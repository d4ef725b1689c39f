#pragma once

// The CDMS components installed on a Windows computer, reached through COM
// automation (late binding: IDispatch by member name). Elsewhere there are
// none: registered() is false and make() refuses (CdmsAutomationElsewhere.cpp).

#include "sources/cdms/CdmsComponents.h"

#include <QString>
#include <memory>

namespace zelvaro::cdmsautomation {

// The class identifiers and default interfaces of the two components.
inline constexpr const char* NamesClass = "{99798363-81BB-11D1-91A6-0000C0401478}";
inline constexpr const char* NamesInterface = "{1CE323B2-3B33-11D5-969C-00E02915022E}";
inline constexpr const char* DotClass = "{2691C1AB-883B-11D2-91A6-0000C0401478}";
inline constexpr const char* DotInterface = "{2691C1AA-883B-11D2-91A6-0000C0401478}";

// Whether the names component's class is registered on this computer.
bool registered();
// The components through COM. Throws SourceError where there are none.
std::unique_ptr<CdmsComponents> make();
// For --cdms-members: each object a retrieval meets (both components, the
// placard table, a product's names entry, DOT record, descriptions and
// first description), with its interface and every member's name, kind
// and arguments; what could not be reached is said.
QString describeMembers();

} // namespace zelvaro::cdmsautomation
