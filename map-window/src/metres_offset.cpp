/*
 * Turns distances in metres into longitude and latitude offsets in 1/256 arc-seconds, using the
 * ellipsoid's radii of curvature near the given latitude.
 */
#include <map_window/metres_offset.h>

#include <cmath>

namespace map_window {
namespace {

constexpr double kArcSecondsPerPi = 648000;
constexpr double kUnitsPerArcSecond = 256;

double UnitsToRadians(double units) { return units / kUnitsPerArcSecond * kScaleBarPi / kArcSecondsPerPi; }
double RadiansToUnits(double radians) { return radians * kArcSecondsPerPi / kScaleBarPi * kUnitsPerArcSecond; }

}  // namespace

LonLatOffset MetresToLonLatOffset(LONG latitude, double metres_east, double metres_north) {
  constexpr double a = kBesselSemiMajorAxis;
  constexpr double e2 = kBesselEccentricitySquared;
  const double phi = UnitsToRadians(latitude);
  const double sin_phi = std::sin(phi);
  const double meridian_radius = a * (1 - e2) / std::pow(1 - e2 * sin_phi * sin_phi, 1.5);
  const double delta_phi = metres_north / meridian_radius;
  // The eastward step is measured on the parallel reached after moving north, so metres_north also
  // affects the longitude offset.
  const double phi2 = phi + delta_phi;
  const double sin_phi2 = std::sin(phi2);
  const double parallel_radius = a * std::cos(phi2) / std::sqrt(1 - e2 * sin_phi2 * sin_phi2);
  return {RadiansToUnits(metres_east / parallel_radius), RadiansToUnits(delta_phi)};
}

}  // namespace map_window
