// Everything that calls libphonenumber, in a module of its own: the studio loads it (and
// protobuf and abseil behind it) only when the phone field is first used.
#include "Platform/phone_numbers_module.h"

#include <phonenumbers/phonenumberutil.h>

#include <set>
#include <string>
#include <type_traits>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

extern "C" Q_DECL_EXPORT void vantrel_phone_regions(QList<phone_numbers_module::Region> &regions)
{
    const auto *util = PhoneNumberUtil::GetInstance();
    std::set<std::string> codes;
    util->GetSupportedRegions(&codes);
    for (const auto &code : codes)
        regions.append({QString::fromStdString(code), util->GetCountryCodeForRegion(code)});
}

extern "C" Q_DECL_EXPORT bool vantrel_phone_is_possible_mobile(const QString &region, const QString &nationalNumber)
{
    const auto *util = PhoneNumberUtil::GetInstance();
    PhoneNumber number;
    if (util->Parse(nationalNumber.toStdString(), region.toStdString(), &number) != PhoneNumberUtil::NO_PARSING_ERROR)
        return false;
    const auto result = util->IsPossibleNumberForTypeWithReason(number, PhoneNumberUtil::MOBILE);
    return result == PhoneNumberUtil::IS_POSSIBLE || result == PhoneNumberUtil::IS_POSSIBLE_LOCAL_ONLY;
}

static_assert(std::is_same_v<decltype(vantrel_phone_regions), phone_numbers_module::Regions>);
static_assert(std::is_same_v<decltype(vantrel_phone_is_possible_mobile), phone_numbers_module::IsPossibleMobile>);
