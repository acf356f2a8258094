// The program's file version, read from the version record embedded as a resource.
#pragma once

#include <QString>
#include <cstdint>

// Field order matches the two little-endian words of the record: Release:Build, Major:Minor.
struct TFileVersion {
  uint16_t Build = 0;
  uint16_t Release = 0;
  uint16_t Minor = 0;
  uint16_t Major = 0;
};

// The program's own record (type 16, id "#1" on Windows).
extern const char* const VersionResourcePath;  // ":/version/1"

// Never fails: a missing, unreadable or empty record leaves 0.0.0.0.
void ReadFileVersion(TFileVersion& Version);
void ReadFileVersion(TFileVersion& Version, const QString& resourcePath);

// "Major.Minor.Release.Build", unsigned, no padding.
QString FileVersionToStr(const TFileVersion& Version);
