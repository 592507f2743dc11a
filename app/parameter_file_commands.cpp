// "Save TAMRIS Parameter File" and "Read TAMRIS parameter File": the 70
// parameter fields of the form to and from one line of text.
#include "mainwindow.h"

#include "ui_mainwindow.h"

#include "field_text.h"
#include "file_dialogs.h"
#include "file_paths.h"
#include "messages.h"
#include "number_text.h"
#include "numberformat.h"
#include "parameter_file.h"

#include <QLineEdit>

namespace {

QLineEdit* parameterField(const QWidget* window, int index)
{
    return window->findChild<QLineEdit*>(QLatin1String(kParameterFileFields[index].name()));
}

} // namespace

void MainWindow::on_actionSave_Parameters_triggered()
{
    const QString name = askFileName(this, FileDialogKind::Save, tr("Save the parameters"));
    if (name.isEmpty()) return;
    myFilename = name;

    runCommand([&] {
        // As the calculation reads the fields, so that the file holds the
        // values the next calculation would use: text that is no number (NaN
        // and the infinities included) counts 0, and POWDER "40.0" is 40.
        ParameterValues values{};
        for (int i = 0; i < kParameterCount; ++i) {
            const QLineEdit* edit = parameterField(this, i);
            if (!edit) continue;
            // Each branch on its own: in one conditional expression the int
            // would pass through a float, and POWDER 16777217 be saved as 16777216.
            if (kParameterFileFields[i].integer())
                values[i] = parseIntegerText(edit->text().toStdString()).value;
            else
                values[i] = fieldFloat(edit);
        }
        const Status written = writeParameterFile(localPath(name), values);
        if (!written.ok()) showErrorMessage(localText(written.error));
    });
}

void MainWindow::on_actionRead_TAMRIS_parameters_triggered()
{
    // A cancelled dialog empties the name as well.
    myFilename = askFileName(this, FileDialogKind::Open, tr("Select a TAMRIS parameter file"));
    if (myFilename.isEmpty()) return;

    runCommand([this] {
        // The whole file is checked before the first field changes.
        const Result<ParameterValues> read = readParameterFile(localPath(myFilename));
        if (!read.ok()) {
            showErrorMessage(localText(read.error));
            return;
        }
        const ParameterValues& values = *read.value;
        auto write = [&](int i) {
            if (QLineEdit* edit = parameterField(this, i))
                setFieldText(edit, kParameterFileFields[i].integer() ? QString::number(static_cast<int>(values[i]))
                                                                     : formatFloat(values[i]));
        };
        // File order, so that the main site's spin (and with it the spin
        // check) changes before the fields that follow it; each site's
        // relative intensity goes in last.
        for (int i = 0; i < kParameterMainCount; ++i) write(i);
        for (int block = kParameterMainCount; block < kParameterCount; block += kParameterSiteCount) {
            for (int i = block + 1; i < block + kParameterSiteCount; ++i) write(i);
            write(block);
        }
    });
}
