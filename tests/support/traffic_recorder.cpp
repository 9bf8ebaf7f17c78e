#include "traffic_recorder.h"
