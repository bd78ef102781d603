// tolbric's sample maps: a generated map of a region four degrees high and six wide with a
// graticule every degree, labelled crossings and a few shapes of its own, saved as a JPEG
// picture with its calibration document, a copy of the picture to calibrate by hand, and a
// landmark document.
#pragma once

#include <cstdint>
#include <string>

namespace qyr::tolbric {

// The region and size of the generated map.  Inside its 30-pixel margin the picture is
// linear in latitude and longitude: 120 pixels per degree of longitude, 180 per degree of
// latitude, so every graticule crossing lies on a whole pixel.
inline constexpr double kSampleLatLow = 45.5;
inline constexpr double kSampleLatHigh = 49.5;
inline constexpr double kSampleLongLow = 8.5;
inline constexpr double kSampleLongHigh = 14.5;
inline constexpr int32_t kSampleWidth = 780;
inline constexpr int32_t kSampleHeight = 780;

// The files written (bare names).
inline constexpr const char* kSampleMapDoc = "graticule-map.xml";
inline constexpr const char* kSampleMapImage = "graticule-map.jpg";
inline constexpr const char* kSampleBlankImage = "graticule-map-blank.jpg";
inline constexpr const char* kSampleLandmarks = "graticule-landmarks.xml";

// Writes the sample set into the existing folder Folder; raises the library's errors when
// a file cannot be written.
void WriteSampleMaps(const std::string& Folder);

}  // namespace qyr::tolbric
