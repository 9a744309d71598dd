#include "support/SettingsWrites.h"

namespace forvale::test {

SettingsWrites::SettingsWrites(AppSettings& settings)
{
    const QMetaMethod record = staticMetaObject.method(staticMetaObject.indexOfSlot("record()"));
    const QMetaObject& meta = AppSettings::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            connect(&settings, meta.method(i), this, record);
    }
}

void SettingsWrites::record()
{
    names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name()));
}

} // namespace forvale::test
