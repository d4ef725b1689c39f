// Which member of the CDMS components' objects the COM route calls: the
// settings' name, else the one the type information's names fit.
#include "sources/cdms/CdmsMembers.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace zelvaro;

namespace {

using K = CdmsMember::Kind;

// Wraps a member list in a CdmsObjectInfo whose two texts are always the same, so each case
// differs only in the members the type information lists.
CdmsObjectInfo object(std::vector<CdmsMember> members)
{
    return {QStringLiteral("names entry"), QStringLiteral("_CNameEntry"), std::move(members)};
}

// Each case gives chooseCdmsMember a role, a member list and the configured name, then checks the
// chosen name and that the problem text holds the expected part. Get and Put under one name count
// as one member. A match ignores case, but the member's own spelling is returned: the setting
// "chemical" yields "Chemical".
TEST(CdmsMembers, TheRuleTheSettingsAndWhatNeitherDecides)
{
    // An unrelated Get member that sits beside the fitting one in several cases, so the choice has
    // to pass over it.
    const CdmsMember name{"Name", K::Get, {}};
    const struct {
        const char* name;
        CdmsMemberRole role;
        std::vector<CdmsMember> members;
        QString configured;
        QString chosen;      // empty: none
        // An empty part is contained in any text, so cases that give "" check only the chosen
        // name.
        const char* problem; // a part of the problem's text
    } cases[] = {
        {"the one common member",
         CdmsMemberRole::CommonName,
         {name, {"CommonName", K::Get, {}}, {"CommonName", K::Put, {"BSTR v"}}},
         {},
         "CommonName",
         ""},
        {"a case of its own",
         CdmsMemberRole::CommonName,
         {name, {"COMMONNAME", K::Method, {}}},
         {},
         "COMMONNAME",
         ""},
        {"none fits",
         CdmsMemberRole::CommonName,
         {name, {"Chemical", K::Get, {}}},
         {},
         "",
         "no member fits"},
        {"two fit",
         CdmsMemberRole::CommonName,
         {{"CommonName", K::Get, {}}, {"CommonNames", K::Get, {}}},
         {},
         "",
         "several fit (CommonName, CommonNames)"},
        {"the settings decide",
         CdmsMemberRole::CommonName,
         {name, {"Chemical", K::Get, {}}},
         "chemical",
         "Chemical",
         ""},
        {"the settings name no member",
         CdmsMemberRole::CommonName,
         {name},
         "Chemical",
         "",
         "CommonNameMember=Chemical names no member"},
        {"descriptions",
         CdmsMemberRole::Descriptions,
         {{"DotDescriptions", K::Get, {}}, {"Count", K::Get, {}}},
         {},
         "DotDescriptions",
         ""},
        {"the placard text takes the table",
         CdmsMemberRole::PlacardText,
         {{"Placard", K::Get, {}}, {"PlacardText", K::Method, {"IDispatch* Placards"}}},
         {},
         "PlacardText",
         ""},
        {"the DOT text, not the placard's",
         CdmsMemberRole::DotText,
         {{"PlacardText", K::Method, {"IDispatch* Placards"}},
          {"DotText", K::Get, {}},
          {"HelpText", K::Get, {}}},
         {},
         "DotText",
         ""},
    };
    for (const auto& c : cases) {
        const CdmsMemberChoice choice = chooseCdmsMember(c.role, object(c.members), c.configured);
        EXPECT_EQ(choice.name, c.chosen) << c.name;
        EXPECT_TRUE(choice.problem.contains(QLatin1String(c.problem)))
            << c.name << " " << choice.problem.toStdString();
        // A case that chooses nothing must also point the reader to the settings section where the
        // member can be named.
        if (c.chosen.isEmpty()) EXPECT_TRUE(choice.problem.contains("INVSIG.INI [CDMS]")) << c.name;
    }
}

} // namespace
