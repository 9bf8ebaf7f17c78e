#pragma once

#include <QByteArray>
#include <QString>

// The bytes as the Cozy Baby trace writes them: "-A0-A2-00-02", upper case.
QString hexTrace(const QByteArray& bytes);
