#pragma once

#include <QString>

#include <filesystem>
#include <string>

// File names go to the file system in the local 8-bit encoding, whatever their
// length or characters; the file layer's messages, which quote paths in that
// form, come back the same way.
std::filesystem::path localPath(const QString& name);
QString localText(const std::string& text);
