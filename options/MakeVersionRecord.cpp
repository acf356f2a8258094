// Writes the binary version record (the layout of a Windows VS_VERSIONINFO resource holding
// only its fixed file information) for the version given on the command line.
//   MakeVersionRecord <output> <major> <minor> <release> <build>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

void put16(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: MakeVersionRecord <output> <major> <minor> <release> <build>\n";
    return 2;
  }
  uint32_t part[4];
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(argv[i + 2], &end, 10);
    if (*argv[i + 2] == '\0' || *end != '\0' || v > 0xFFFF) {
      std::cerr << "MakeVersionRecord: bad version number '" << argv[i + 2] << "'\n";
      return 2;
    }
    part[i] = static_cast<uint32_t>(v);
  }
  const uint32_t versionMS = part[0] << 16 | part[1];
  const uint32_t versionLS = part[2] << 16 | part[3];

  const uint32_t fixedInfoSize = 13 * 4;
  const uint32_t totalSize = 40 + fixedInfoSize;  // 92
  std::vector<unsigned char> out;
  put16(out, totalSize);      // wLength
  put16(out, fixedInfoSize);  // wValueLength
  put16(out, 0);              // wType: binary
  for (char c : std::string("VS_VERSION_INFO")) put16(out, static_cast<unsigned char>(c));
  put16(out, 0);  // key terminator
  while (out.size() % 4 != 0) out.push_back(0);
  put32(out, 0xFEEF04BD);  // dwSignature
  put32(out, 0x00010000);  // dwStrucVersion
  put32(out, versionMS);   // dwFileVersionMS, byte 48
  put32(out, versionLS);   // dwFileVersionLS, byte 52
  put32(out, versionMS);   // dwProductVersionMS
  put32(out, versionLS);   // dwProductVersionLS
  put32(out, 0x3F);        // dwFileFlagsMask
  put32(out, 0);           // dwFileFlags
  put32(out, 0x00040004);  // dwFileOS: VOS_NT_WINDOWS32
  put32(out, 1);           // dwFileType: VFT_APP
  put32(out, 0);           // dwFileSubtype
  put32(out, 0);           // dwFileDateMS
  put32(out, 0);           // dwFileDateLS
  if (out.size() != totalSize) {
    std::cerr << "MakeVersionRecord: layout error\n";
    return 1;
  }

  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::cerr << "MakeVersionRecord: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
