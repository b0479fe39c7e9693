#pragma once

#include <QString>

namespace App {

// Why a start ends before it reads anything: the headline and the message of its notice. Made by the
// steps of the start that can refuse it (the instance lock, the settings database) and shown by the
// application object.
struct StartRefusal
{
    QString headline;
    QString message;
};

} // namespace App
