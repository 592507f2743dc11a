#pragma once

#include <QString>

#include <filesystem>
#include <string>

// A name from a file dialog as the path the file layer opens (the system's
// own byte form, so names of any length and script work), and a message of
// the file layer, which quotes paths in that form, as text for the window.
std::filesystem::path localPath(const QString& name);
QString fileMessageText(const std::string& text);
