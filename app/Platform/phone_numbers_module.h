#pragma once

// The functions of the module that holds every call into libphonenumber (see
// Platform/app_module.h): the studio loads that library, and protobuf behind it, only when the
// phone field is first used.

#include <QList>
#include <QString>

namespace phone_numbers_module {

inline constexpr char name[] = "phone_numbers";
inline constexpr char regionsSymbol[] = "vantrel_phone_regions";
inline constexpr char isPossibleMobileSymbol[] = "vantrel_phone_is_possible_mobile";

struct Region {
    QString code;       // "IN"
    int callingCode;    // 91
};

// Every region the library knows.
using Regions = void(QList<Region> &regions);
// Whether the national number's length fits a mobile number of the region.
using IsPossibleMobile = bool(const QString &region, const QString &nationalNumber);

} // namespace phone_numbers_module
