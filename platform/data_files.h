// Every file the engine reads from or writes to its data folder is found here.
//
// A lookup takes the exact name first and then a case-insensitive match in the same folder,
// because scenes written on case-insensitive systems name "FONT", "TEST.PNG" or "_LITE" in
// any case. Names that come from scripts and model files may not leave the data folder:
// a name with a path separator, a ".." or an absolute form is refused.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// True when the name is a plain file name inside the folder: not empty, no '/', no '\\',
// no "..", no drive letter.
bool isSafeDataName(const std::string& name);

// Full path of the existing file `name` in `folder` (folder ends with '/'), exact name first,
// then a case-insensitive match; "" when the name is unsafe or no such file exists.
std::string findDataFile(const std::string& folder, const std::string& name);

// Opens the file found by findDataFile for reading; null when there is none.
FILE* openDataFile(const std::string& folder, const std::string& name, const char* mode = "rb");

// Reads the whole file found by findDataFile into `contents`; false when there is none.
bool readDataFile(const std::string& folder, const std::string& name, std::string& contents);

// Path for writing `name` in `folder`: an existing file of any case is reused, otherwise
// the name as given; "" when the name is unsafe.
std::string dataFilePathForWriting(const std::string& folder, const std::string& name);

// --watch: the files a scene read. Once recording is on, every path findDataFile returns is
// kept until takeFoundDataFiles hands it over (a file found twice is handed over once).
void startRecordingFoundDataFiles();
std::vector<std::string> takeFoundDataFiles();

// Makes a folder argument end with exactly one '/'.
std::string withTrailingSlash(const std::string& folder);

}  // namespace platform
