#pragma once
// The number fields of the parameter form in one table: the five spectrum
// settings and the fields of a site, with their kind, their words in messages
// and the factor the run holds them by.

#include <array>
#include <string>

// In form order: the order of the main tab, with REL where the site tabs hold it.
enum class FormField { Larmor, Center, Width, LB, GB, REL, Spin, POWDER, Diso, CQ, Eta, Span, Skew, Alpha, Beta, Gamma };

enum class FieldKind { Float, Integer, Spin };

enum class FieldScope {
    Setting,    // once, on the main tab
    EverySite,  // on the main tab and on the tabs of sites 2 to 6
    OtherSites, // on the tabs of sites 2 to 6 only: the main site counts as 100 percent
};

struct FormFieldInfo {
    FormField field;
    const char* stem;  // object name on the main tab; "stem_k" on the tab of site k
    FieldScope scope;
    FieldKind kind;
    const char* words; // how a message names it
    float scale;       // the factor the run multiplies its value by: the MHz fields are held in Hz
    const char* unit;  // as the form's label shows it; empty for none
};

inline constexpr std::array<FormFieldInfo, 16> kFormFields = {{
    {FormField::Larmor, "Larmor", FieldScope::EverySite, FieldKind::Float, "the Larmor frequency", 1e6f, "MHz"},
    {FormField::Center, "Center", FieldScope::Setting, FieldKind::Float, "the centre frequency", 1e6f, "MHz"},
    {FormField::Width, "Width", FieldScope::Setting, FieldKind::Float, "the spectral width", 1.0f, "Hz"},
    {FormField::LB, "LB", FieldScope::Setting, FieldKind::Float, "the Lorentzian broadening", 1.0f, "Hz"},
    {FormField::GB, "GB", FieldScope::Setting, FieldKind::Float, "the Gaussian broadening", 1.0f, "Hz"},
    {FormField::REL, "REL", FieldScope::OtherSites, FieldKind::Float, "the relative intensity", 1.0f, "%"},
    {FormField::Spin, "Spin", FieldScope::EverySite, FieldKind::Spin, "the spin", 1.0f, ""},
    {FormField::POWDER, "POWDER", FieldScope::Setting, FieldKind::Integer, "the powder average quality", 1.0f, ""},
    {FormField::Diso, "Diso", FieldScope::EverySite, FieldKind::Float, "the isotropic chemical shift", 1.0f, "ppm"},
    {FormField::CQ, "CQ", FieldScope::EverySite, FieldKind::Float, "the quadrupolar coupling constant", 1e6f, "MHz"},
    {FormField::Eta, "Eta", FieldScope::EverySite, FieldKind::Float, "the asymmetry parameter", 1.0f, ""},
    {FormField::Span, "Span", FieldScope::EverySite, FieldKind::Float, "the span", 1.0f, "ppm"},
    {FormField::Skew, "Skew", FieldScope::EverySite, FieldKind::Float, "the skew", 1.0f, ""},
    {FormField::Alpha, "Alpha", FieldScope::EverySite, FieldKind::Float, "the Euler angle alpha", 1.0f, "degrees"},
    {FormField::Beta, "Beta", FieldScope::EverySite, FieldKind::Float, "the Euler angle beta", 1.0f, "degrees"},
    {FormField::Gamma, "Gamma", FieldScope::EverySite, FieldKind::Float, "the Euler angle gamma", 1.0f, "degrees"},
}};

constexpr const FormFieldInfo& formField(FormField f)
{
    return kFormFields[static_cast<std::size_t>(f)];
}

// A field of the site tabs (and, but for REL, of the main site).
constexpr bool isSiteField(const FormFieldInfo& f)
{
    return f.scope != FieldScope::Setting;
}

// The object name of the field for site 0..6: the stem on the main tab (site 0
// names the spectrum settings, site 1 the main site), "CQ_3" for site 3.
const std::string& fieldName(FormField f, int site = 1);

// The entry an object name belongs to, and its site (1 for a name without
// suffix); nullptr when it names none.
const FormFieldInfo* fieldOfName(const std::string& name, int& site);
