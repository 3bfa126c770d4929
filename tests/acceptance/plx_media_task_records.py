"""The media task record of libPlxDBI.so's recording, live stream and event
recording channel exports, as a ctypes peer lays it out (48 bytes, natural
x86-64 alignment, all fields little-endian int32 / uint32):

  offset  0  default task:  int32 audioProfileID, int32 videoProfileID,
                            int32 frameDistanceInMilliseconds, uint32 taskFlags
  offset 16  activity task: the same four fields
  offset 32  8 bytes not used
  offset 40  int32 privacyZonesMode
  offset 44  int32 mediaTaskMode

Profile ids are the "Order" numbers of quality profiles, -1 for none.
"""

import ctypes
import uuid

i32, u32 = ctypes.c_int32, ctypes.c_uint32

# The id that, given as the media channel of a Get, answers the default record.
DEFAULTS_ID = uuid.UUID("209E45BC-A74D-454B-ACBE-EF92C8ED9F8A").bytes_le


class RecordingTask(ctypes.Structure):
    _fields_ = [("audioProfileID", i32), ("videoProfileID", i32), ("frameDistanceInMilliseconds", i32),
                ("taskFlags", u32)]


class MediaTask(ctypes.Structure):
    _fields_ = [("defaultTask", RecordingTask), ("activityTask", RecordingTask), ("Reserved0", i32 * 2),
                ("privacyZonesMode", i32), ("mediaTaskMode", i32)]


assert ctypes.sizeof(RecordingTask) == 16
assert ctypes.sizeof(MediaTask) == 48
assert MediaTask.activityTask.offset == 16
assert MediaTask.Reserved0.offset == 32
assert MediaTask.privacyZonesMode.offset == 40
assert MediaTask.mediaTaskMode.offset == 44


def task_fields(task):
    """(audio, video, frame distance, flags) of a RecordingTask."""
    return (task.audioProfileID, task.videoProfileID, task.frameDistanceInMilliseconds, task.taskFlags)


def media_task(default=(-1, -1, -1, 0), activity=(-1, -1, -1, 0), privacy_zones_mode=0, media_task_mode=0):
    """A record with the two tasks given as (audio, video, frame distance, flags)."""
    record = MediaTask()
    record.defaultTask = RecordingTask(*default)
    record.activityTask = RecordingTask(*activity)
    record.privacyZonesMode = privacy_zones_mode
    record.mediaTaskMode = media_task_mode
    return record


def media_task_fields(record):
    """Every stored field of a MediaTask, for comparisons."""
    return (task_fields(record.defaultTask), task_fields(record.activityTask), record.privacyZonesMode,
            record.mediaTaskMode)


# What a Get with DEFAULTS_ID answers.
DEFAULT_MEDIA_TASK = ((-1, 170, 80, 0), (-1, 170, 80, 0), 0, 1)
# What a task reads as when nothing of it is stored.
UNSET_MEDIA_TASK = ((-1, -1, -1, 0), (-1, -1, -1, 0), 0, 0)
