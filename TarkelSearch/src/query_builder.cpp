/*
 * Builds the form text of one query from a conjunction of restrictions. BuildQuery passes each
 * property or around restriction in order to AppendProperty or AppendAround, which share one
 * BuildState: plain fields go to query, positions to map, and flags note what has been seen. The
 * order of the restrictions matters, since the first field found in kFirstKeys sets the search
 * kind and fields after it are encoded by other rules. The first failure ends the build with the
 * text so far. Otherwise the position, if complete, and the settings follow as a trailer.
 */
#include "query_builder.h"

#include "query_value_encoder.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tarkel_search {
namespace {

// Property names (compared without regard to case) and the query fields
// they fill.
struct SearchField {
  const char* property;
  const char* field;
};

constexpr SearchField kSearchFieldTable[] = {
    {"Longitude", "Longitude"},
    {"Latitude", "Latitude"},
    {"Name", "Name"},
    {"NamePronounce", "NmYm"},
    {"ZipCode", "POSTAL"},
    {"Address", "Address"},
    {"AddressPronounce", "AddressYomi"},
    {"Tel", "Tel"},
    {"PrefCode", "PrfCd"},
    {"ZD99GenreCode", "Genre"},
    {"TownpageGenreCode", "NTTGenre"},
};

// The fields that can open a query, with the search kind they name.
struct FirstKey {
  const char* field;
  const char* prefix;
  EncodingClass encoding;
};

constexpr FirstKey kFirstKeys[] = {
    {"Name", "SbmtPB=SRCH_NAME&", kPerCharacterFullWidth},
    {"NmYm", "SbmtPB=SRCH_NAMEY&", kKatakanaOnly},
    {"Tel", "SbmtPB=SRCH_TEL&", kDialDigits},
    {"Address", "SbmtPB=SRCH_ADR&", kPerCharacterFullWidth},
    {"AddressYomi", "SbmtPB=SRCH_ADRY&", kKatakanaOnly},
    {"POSTAL", "SbmtPB=SRCH_ZIP&", kDigitsOnly},
};

constexpr unsigned kHaveLongitude = 0x01;
constexpr unsigned kHaveLatitude = 0x02;
constexpr unsigned kHaveGenre = 0x10;
constexpr unsigned kHaveOutForm = 0x20;

struct BuildState {
  std::string query;
  bool first_key = true;
  unsigned flags = 0;
  std::string map;
  bool failed = false;
};

std::string FormatAngle(char positive, char negative, int32_t value) {
  // Widened before negating, because -INT32_MIN does not fit in 32 bits.
  const int64_t a = value < 0 ? -static_cast<int64_t>(value) : value;
  char text[64];
  std::snprintf(text, sizeof text, "%c%lld.%lld.%lld.%lld", value < 0 ? negative : positive,
                static_cast<long long>(a / 921600), static_cast<long long>(a / 15360 % 60),
                static_cast<long long>(a / 256 % 60), static_cast<long long>(a % 256 * 10 / 256));
  return text;
}

// atol's reading: leading blanks, a sign, digits; nothing readable is 0.
int32_t DecimalOf(const std::string& text) {
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// A genre code of eight characters drops a trailing "00", twice at most.
std::string TrimGenre(std::string value) {
  if (value.size() != 8) return value;
  // "12340000" becomes "1234", while "12000000" stops at "1200".
  for (int i = 0; i < 2 && value.size() >= 2 && value.compare(value.size() - 2, 2, "00") == 0; ++i) {
    value.resize(value.size() - 2);
  }
  return value;
}

void AppendProperty(const PropertyRecord& property, BuildState& state) {
  std::string field;
  for (const SearchField& entry : kSearchFieldTable) {
    if (strcasecmp(entry.property, property.name.c_str()) == 0) field = entry.field;
  }
  if (field.empty()) {
    if (strcasecmp(property.name.c_str(), "OutForm") == 0) {
      state.flags |= kHaveOutForm;
    } else if (strcasecmp(property.name.c_str(), "Genre") == 0) {
      state.flags |= kHaveGenre;
    } else {
      return;
    }
    field = property.name;
  }
  if (field == "Longitude" || field == "Latitude") {
    const bool longitude = field == "Longitude";
    const unsigned bit = longitude ? kHaveLongitude : kHaveLatitude;
    // The first value wins; a repeated one is ignored.
    if (state.flags & bit) return;
    state.flags |= bit;
    const int32_t value = DecimalOf(property.value);
    // Longitude goes in front and latitude behind, so MAP has the same order whichever property
    // comes first.
    state.map = longitude ? FormatLongitude(value) + state.map : state.map + FormatLatitude(value);
    return;
  }

  const char* prefix = "";
  EncodingClass encoding = kPerCharacterFullWidth;
  std::string value = property.value;
  const bool first_key = state.first_key;
  // This path is taken until a field from kFirstKeys turns up. A field before it gets the default
  // full-width encoding, even PrfCd or Genre, whose own rules apply only afterwards.
  if (first_key) {
    for (const FirstKey& key : kFirstKeys) {
      if (field == key.field) {
        prefix = key.prefix;
        encoding = key.encoding;
        state.first_key = false;
      }
    }
  } else if (field == "PrfCd") {
    encoding = kAtLeastTwoDigits;
  } else if (field == "NTTGenre") {
    encoding = kHalfWidth;
  } else if (field == "Genre") {
    encoding = kHalfWidth;
    value = TrimGenre(value);
  }
  const std::optional<std::string> encoded = EncodeQueryValue(value, encoding);
  const bool opens_query = first_key && *prefix != '\0';
  if (!encoded || (opens_query && encoded->empty()) || (field == "POSTAL" && encoded->size() < 7)) {
    state.failed = true;
    return;
  }
  // Tested last, so a property that is not sent can still fail the query or use up the first-key
  // place.
  if (!IsSent(property.op)) return;
  if (!state.query.empty()) state.query += '&';
  state.query += prefix + field + "=" + *encoded;
}

void AppendAround(const AroundRecord& around, BuildState& state) {
  char radius[64];
  std::snprintf(radius, sizeof radius, "%.1f", around.radius * 0.001);
  // Replaces a position gathered so far, and the two flags make later Longitude or Latitude
  // properties be ignored.
  state.map = FormatLongitude(around.longitude) + FormatLatitude(around.latitude) + "&Radius=" + radius;
  state.flags |= kHaveLongitude | kHaveLatitude;
}

}  // namespace

std::string FormatLongitude(int32_t longitude) { return FormatAngle('E', 'W', longitude); }
std::string FormatLatitude(int32_t latitude) { return FormatAngle('N', 'S', latitude); }

BuiltQuery BuildQuery(const Conjunction& members, const QuerySettings& settings) {
  BuildState state;
  for (const Restriction* member : members) {
    if (member->kind == Kind::Property) AppendProperty(std::get<PropertyRecord>(member->record), state);
    if (member->kind == Kind::Around) AppendAround(std::get<AroundRecord>(member->record), state);
    if (state.failed) return {true, state.query};
  }
  // A query of a position alone still sends the position.
  const bool has_map = !state.map.empty() && (state.flags & kHaveLongitude) && (state.flags & kHaveLatitude);
  // Neither fields nor a complete position: the text is empty, but this is not a failure.
  if (state.query.empty() && !has_map) return {false, state.query};
  std::string trailer;
  if (has_map) trailer += "&MAP=" + state.map;
  trailer += "&RtnNum=" + std::to_string(settings.return_count);
  trailer += "&DataSrc=" + settings.data_source;
  if (!(state.flags & kHaveOutForm)) trailer += "&OutForm=POIX";
  // Each trailer part starts with "&", and the leading one must go when no field stands before it.
  if (state.query.empty()) trailer.erase(0, 1);
  return {false, state.query + trailer};
}

}  // namespace tarkel_search
