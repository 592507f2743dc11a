#include "file_paths.h"

#include <QByteArray>
#include <QFile>

std::filesystem::path localPath(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return std::filesystem::path(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString fileMessageText(const std::string& text)
{
    return QFile::decodeName(QByteArray(text.data(), static_cast<int>(text.size())));
}
