#include "core/message_notification.h"
