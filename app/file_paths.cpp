/*
 * Passes names and messages through QFile's encode and decode pair, so both directions agree.
 */
#include "file_paths.h"

#include <QByteArray>
#include <QFile>

std::filesystem::path localPath(const QString& name)
{
    return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString localText(const std::string& text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}
