// Where the panel finds the files it only reads. The working folder comes
// first, as always; what it lacks comes from the installed folders:
// Tarnex.ini from the settings folder (/etc/tarnex in the package), the
// pictures and sounds from the data folder (/usr/share/tarnex). Data.txt
// and the calibration file are not looked up: they belong to the working
// folder alone.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kSettingsFileName = "Tarnex.ini";
inline constexpr const char* kPictureFileNames[] = {"sp_normal.bmp", "sp_black.bmp", "sp_red.bmp"};
inline constexpr const char* kSoundFileNames[] = {"click.mp3", "ding.mp3"};

enum class FileSource { WorkingFolder, Installed, Missing };

struct LocatedFile {
  std::string name;  // bare file name
  std::string path;  // the path to open; for a missing file its working-folder path
  FileSource source = FileSource::Missing;
};

struct FileLookup {
  std::string workDir;      // "" = the current folder
  std::string settingsDir;  // installed Tarnex.ini; "" = none
  std::string assetsDir;    // installed pictures and sounds; "" = none

  // The folders compiled in at build time, each below $TARNEX_ROOT when that
  // is set. TARNEX_ROOT is a test hook: it points the look-up at an unpacked
  // package tree instead of the real /etc and /usr.
  static FileLookup Installed(std::string workDir = {});

  LocatedFile Settings() const;
  LocatedFile Asset(const std::string& name) const;
  // Tarnex.ini, the three pictures and the two sounds, in that order.
  std::vector<LocatedFile> ReadOnlyFiles() const;
};

// Whether this process can open `path` for reading (false for a missing
// file or a directory). Presence for the files the panel only reads.
bool IsReadableFile(const std::string& path);

// Whether this process could rewrite `Name`: presence for the files the
// panel writes (Data.txt, the calibration file).
bool FileExists(const std::string& Name);

// One event-log line per file taken from an installed folder, e.g.
// "Tarnex.ini from /etc/tarnex/Tarnex.ini (none in the working folder)".
void LogInstalledFallbacks(const FileLookup& lookup);
