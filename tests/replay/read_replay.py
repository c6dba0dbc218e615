"""A reader of VORLIX K/8 replay files written from docs/replay-format.md alone: it lists what a
replay holds (its start, every event with its tick, the messages inside them and the end) as plain
values, and names the fault of a file it cannot read.

Run as: python3 read_replay.py FILE   (prints the replay as JSON)
"""

import json
import struct
import sys

KEYS = {0: "Enter", 1: "Esc", 2: "Space", 3: "Left", 4: "Up", 5: "Right", 6: "Down",
        7: "F1", 8: "F2", 9: "F3"}
MESSAGE_FIELDS = {4: 1, 8: 1, 32: 1, 256: 2, 512: 0, 1024: 8}
MAX_TICKS = 864000


class BadReplay(Exception):
    pass


class Cursor:
    def __init__(self, data):
        self.data, self.at = data, 0

    def take(self, count):
        if self.at + count > len(self.data):
            raise BadReplay("cut short")
        part = self.data[self.at:self.at + count]
        self.at += count
        return part

    def u8(self):
        return self.take(1)[0]

    def u32(self):
        return struct.unpack("<I", self.take(4))[0]

    def i32(self):
        return struct.unpack("<i", self.take(4))[0]

    def varint(self):
        value = 0
        for index in range(5):
            byte = self.u8()
            if index == 4 and byte > 0x0F:
                raise BadReplay("a varint past 32 bits")
            value |= (byte & 0x7F) << (7 * index)
            if not byte & 0x80:
                return value
        raise BadReplay("a varint past 32 bits")


def messages(data):
    """The whole messages in a read's bytes: (kind, fields)."""
    found, at = [], 0
    while at + 4 <= len(data):
        kind = struct.unpack_from("<i", data, at)[0]
        if kind not in MESSAGE_FIELDS:
            break
        count = MESSAGE_FIELDS[kind]
        if at + 4 + 4 * count > len(data):
            break
        found.append([kind, list(struct.unpack_from("<%di" % count, data, at + 4))])
        at += 4 + 4 * count
        if kind == 512:
            break
    return found


def read(data):
    cursor = Cursor(data)
    if data[:4] != b"VXRP"[:len(data)]:
        raise BadReplay("not a replay")
    cursor.take(4)
    replay = {"format": cursor.u8()}
    if replay["format"] != 1:
        raise BadReplay("format version %d" % replay["format"])
    replay["program"] = cursor.take(cursor.u8()).decode("ascii")
    mode, side = cursor.u8(), cursor.u8()
    if (mode, side) not in ((1, 0), (2, 1), (2, 2)):
        raise BadReplay("mode %d side %d" % (mode, side))
    replay["mode"] = {(1, 0): "single", (2, 1): "server", (2, 2): "client"}[(mode, side)]
    replay["level"] = cursor.i32()
    replay["seed"] = cursor.u32()
    for name in ("opponentLevel", "chain", "clearTimer", "falling", "floor"):
        replay[name] = cursor.i32()
    if not (0 <= replay["level"] <= 12 and 0 <= replay["chain"] <= 1 << 30
            and 0 <= replay["clearTimer"] <= 8 and replay["falling"] in (0, 1)
            and 0 <= replay["floor"] <= 60):
        raise BadReplay("a start no game leaves")
    marks = cursor.u8()
    if marks > 104:
        raise BadReplay("%d marks" % marks)
    replay["marks"] = []
    for _ in range(marks):
        column, row, value = cursor.u8(), cursor.u8(), cursor.i32()
        if column > 7 or row > 12 or not 1 <= value <= 1040:
            raise BadReplay("a mark outside the well")
        replay["marks"].append([column, row, value])
    replay["startRead"] = messages(cursor.take(cursor.varint()))
    replay["events"] = []
    tick = 0
    while True:
        kind = cursor.u8()
        tick += cursor.varint()
        if tick > MAX_TICKS:
            raise BadReplay("longer than twelve hours")
        if kind == 0:
            ending = cursor.u8()
            if not 1 <= ending <= 6:
                raise BadReplay("ending %d" % ending)
            replay["end"] = {"tick": tick, "ending": ending, "score": cursor.i32()}
            break
        if kind == 1:
            key = cursor.u8()
            if key not in KEYS:
                raise BadReplay("key %d" % key)
            event = [kind, tick, KEYS[key]]
        elif kind == 2:
            count = cursor.varint()
            if count == 0:
                raise BadReplay("an empty read")
            event = [kind, tick, messages(cursor.take(count))]
        elif kind == 3:
            count = cursor.u8()
            if not 1 <= count <= 8:
                raise BadReplay("%d reports" % count)
            reports = []
            for _ in range(count):
                report = [cursor.u8(), cursor.u8(), cursor.u8(), cursor.i32()]
                if not 1 <= report[0] <= 7 or report[1] > 1 or report[2] > 9:
                    raise BadReplay("a report no connection gives")
                reports.append(report)
            event = [kind, tick, reports]
        elif kind == 4:
            command = cursor.u8()
            if command > 4:
                raise BadReplay("command %d" % command)
            event = [kind, tick, command]
        elif kind == 5:
            event = [kind, tick, cursor.varint()]
        elif kind == 6:
            event = [kind, tick, None]
        else:
            raise BadReplay("event kind %d" % kind)
        replay["events"].append(event)
    if cursor.at != len(data):
        raise BadReplay("bytes after the end")
    return replay


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as file:
        print(json.dumps(read(file.read()), sort_keys=True))
