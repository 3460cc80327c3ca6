#!/usr/bin/env python3
"""Writes table-stream.txt: the text frames a client receives on a table namespace over 40 deals of a
five-seat table (full and partial table states, timers, chat, dealer messages, cards, heartbeats), one frame
per line. Deterministic; run again only to change the recording."""
import json
import random

rng = random.Random(52)
NSP = "/table-52"
NAMES = ["Asha", "Ravi", "मीरा", "કિરણ", "Dev"]


def frame(event, payload):
    return "42" + NSP + "," + json.dumps([event, payload], ensure_ascii=False, separators=(",", ":"))


def player(i, deal):
    return {
        "id": i, "userId": 1000 + i, "userName": NAMES[i], "balance": rng.randint(1000, 900000) + 0.5,
        "avatar": "GuestProfilePic_%d" % (i + 1), "isSeen": rng.random() < 0.5, "isPacked": False,
        "isBlind": True, "blindCount": rng.randint(0, 4), "currentBet": rng.randint(0, 5000),
        "cumulativeBet": rng.randint(0, 20000), "lastAction": rng.choice(["blind", "chaal", "raise", "pack", ""]),
        "isSideShowAvailable": rng.random() < 0.3, "isShowAvailable": rng.random() < 0.2,
        "cards": {"finalHands": {"handType": rng.randint(0, 5), "cards": [rng.randint(1, 52) for _ in range(3)]}},
        "seatStatus": "playing", "deal": deal,
    }


def table_state(deal):
    return {
        "tableId": 52, "isLimit": 1, "bet": 12800, "pot": 102400, "boot": 100.0, "blind": 4, "chaal": 12800,
        "potValue": rng.randint(500, 90000) + 0.0, "betAmount": 200.0, "dealType": 0, "currentPlayerId": 2,
        "dealerId": deal % 5, "computeVal": {"chaal": 400, "blind": 200, "raise": 800, "show": 400},
        "players": [player(i, deal) for i in range(5)],
    }


lines = []
lines.append(frame("tableInit", table_state(0)))
for deal in range(1, 41):
    lines.append(frame("roundInit", table_state(deal)))
    for turn in range(12):
        who = turn % 5
        lines.append(frame("timer", {"playerId": who, "time": 15, "totalTime": 15}))
        if rng.random() < 0.3:
            lines.append(frame("cardSeenPlayer", {"playerId": who, "isSeen": True}))
        lines.append(frame("action", {
            "currentPlayerId": (who + 1) % 5, "potValue": rng.randint(500, 90000) + 0.0,
            "computeVal": {"chaal": 400, "blind": 200, "raise": 800},
            "players": [{"id": who, "balance": rng.randint(1000, 900000) + 0.5,
                         "lastAction": rng.choice(["blind", "chaal", "raise"]), "currentBet": 400}],
        }))
        if rng.random() < 0.25:
            lines.append(frame("chat", {"senderPlayerIndex": who, "senderUserName": NAMES[who],
                                        "message": rng.choice(["नमस्ते", "good luck", "કેમ છો", "😀 nice"])}))
        if rng.random() < 0.2:
            lines.append(frame("animationBroadcast", {"playerIndex": who, "animationType": "bet",
                                                      "animData": {"amount": 400, "from": who}}))
        if turn % 6 == 5:
            lines.append("3")
    lines.append(frame("dealerMsg", {"msg": "side_show_request", "name1": NAMES[1], "name2": NAMES[2],
                                     "isDisplayOnTop": True}))
    lines.append(frame("allCards", {"players": [{"id": i, "cards": [rng.randint(1, 52) for _ in range(3)]}
                                                for i in range(5)]}))
    done = table_state(deal)
    done["winners"] = [2]
    lines.append(frame("roundComplete", done))

with open("table-stream.txt", "w", encoding="utf-8") as f:
    f.write("\n".join(lines) + "\n")
print(len(lines), "frames,", sum(len(l.encode()) for l in lines), "bytes")
