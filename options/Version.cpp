/*
 * Reads four 16-bit version parts from the start of an embedded resource and formats them as a
 * dotted string. Each read first resets the version to zeros, so a missing resource, an empty one
 * or a failed read leaves 0.0.0.0.
 */
#include "options/Version.h"

#include <QFile>

const char* const VersionResourcePath = ":/version/1";

void ReadFileVersion(TFileVersion& Version) {
  ReadFileVersion(Version, QString::fromLatin1(VersionResourcePath));
}

void ReadFileVersion(TFileVersion& Version, const QString& resourcePath) {
  Version = TFileVersion();
  QFile stream(resourcePath);
  if (!stream.open(QIODevice::ReadOnly) || stream.size() <= 0) return;
  // A record shorter than 56 bytes is not checked further; its missing bytes read as zero.
  unsigned char buffer[56] = {};
  if (stream.read(reinterpret_cast<char*>(buffer), sizeof buffer) < 0) return;
  // Assembles a little-endian 32-bit word from four bytes starting at the given offset; bytes 01
  // 00 02 00 give 0x00020001, which splits below into high half 2 and low half 1.
  auto word = [&](int at) {
    return uint32_t(buffer[at]) | uint32_t(buffer[at + 1]) << 8 | uint32_t(buffer[at + 2]) << 16 |
           uint32_t(buffer[at + 3]) << 24;
  };
  const uint32_t ms = word(48);  // dwFileVersionMS of VS_FIXEDFILEINFO
  const uint32_t ls = word(52);  // dwFileVersionLS
  Version.Major = uint16_t(ms >> 16);
  Version.Minor = uint16_t(ms & 0xFFFF);
  Version.Release = uint16_t(ls >> 16);
  Version.Build = uint16_t(ls & 0xFFFF);
}

QString FileVersionToStr(const TFileVersion& Version) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(unsigned(Version.Major))
      .arg(unsigned(Version.Minor))
      .arg(unsigned(Version.Release))
      .arg(unsigned(Version.Build));
}
