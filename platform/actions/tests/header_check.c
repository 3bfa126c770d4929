/* The public header as a C program sees it. */
#include "platform/actions/include/plx_actions.h"

PLX_STATIC_ASSERT(sizeof(TPlxValueType) == 4, "TPlxValueType");
PLX_STATIC_ASSERT(pvtDataSet == 12, "value type codes");

/* The per-action exports keep their C forms: a Bool by its byte, optional
   values through pointers, texts as UTF-16 or narrow text. */
static PlxAction* (*const create_zoom_in)(const TMediaChannelID*, int32_t) PLX_UNUSED = PlxAct_CreateZoomIn;
static PlxAction* (*const create_maximize)(const TMediaChannelID*, uint8_t) PLX_UNUSED = PlxAct_CreateViewerMaximize;
static bool (*const decode_sensor_alarm)(PlxAction*, TMediaChannelID*, int32_t*, const int32_t**, const int32_t**,
                                         const int32_t**, const int32_t**) PLX_UNUSED = PlxAct_DecodeSensorVideoAlarm;
static bool (*const decode_timer)(PlxAction*, int32_t*, const char**) PLX_UNUSED = PlxAct_DecodeSystemTimerStart;
