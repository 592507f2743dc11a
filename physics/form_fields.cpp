// The object names of the form fields, made once from the table.
#include "form_fields.h"

namespace {

// The static_assert below stops the build when a row is out of place: formField() and fieldName()
// index by the enum's value, so a swapped row would hand back another field's entry.
constexpr bool tableInEnumOrder()
{
    for (std::size_t i = 0; i < kFormFields.size(); ++i)
        if (static_cast<std::size_t>(kFormFields[i].field) != i) return false;
    return true;
}
static_assert(tableInEnumOrder(), "kFormFields is indexed by FormField");

constexpr int kLastSite = 6;

} // namespace

const std::string& fieldName(FormField f, int site)
{
    // Built on the first call and kept, so the references returned stay valid until the program
    // ends.
    static const auto names = [] {
        std::array<std::array<std::string, kLastSite + 1>, kFormFields.size()> table;
        for (const FormFieldInfo& info : kFormFields)
            for (int k = 0; k <= kLastSite; ++k)
                table[static_cast<std::size_t>(info.field)][k] =
                    k <= 1 ? std::string(info.stem) : std::string(info.stem) + "_" + std::to_string(k);
        return table;
    }();
    static const std::string none;
    if (site < 0 || site > kLastSite) return none;
    return names[static_cast<std::size_t>(f)][static_cast<std::size_t>(site)];
}

const FormFieldInfo* fieldOfName(const std::string& name, int& site)
{
    std::string stem = name;
    site = 1;
    const std::size_t us = name.rfind('_');
    // Just one digit from 2 to 6 counts as a suffix: "CQ_3" gives "CQ" and site 3, while "CQ_1"
    // stays whole and matches no stem.
    if (us != std::string::npos && us + 2 == name.size() && name[us + 1] >= '2' && name[us + 1] <= '6') {
        stem = name.substr(0, us);
        site = name[us + 1] - '0';
    }
    // "Width_2" gives nullptr, since a setting has no site, yet site is left at 2.
    for (const FormFieldInfo& f : kFormFields)
        if (stem == f.stem && (isSiteField(f) || site == 1)) return &f;
    return nullptr;
}
