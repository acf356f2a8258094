#!/usr/bin/env python3
"""Random ventrel-eval --batch requests, one JSON object per line, the same for the same seed.

Texts of numbers, operators, brackets, %, k/M, currency signs, separators, words and faults
(stray characters, unmatched brackets, huge and tiny values); random settings, rules and rates
(negative, zero, with exponents). Used to compare the answers of builds for other machines with
the native one byte for byte.

    random_requests.py COUNT [SEED]
"""
import json
import random
import sys

SIGNS = "$€£¥₽"
RULES = ["BothArgumentsRequired", "DisableUnmatchedBrackets", "DisableImplicitMultiplication",
         "MandatoryNumber", "StrictDecimalSeparator", "StrictCurrencyFormat"]


def number(r):
    kind = r.random()
    if kind < 0.45:
        return str(r.randint(0, 999))
    if kind < 0.72:
        return f"{r.randint(0, 99999)}.{r.randint(0, 99):02d}"
    if kind < 0.78:
        return "." + str(r.randint(0, 999999))
    if kind < 0.83:
        return str(r.randint(0, 10 ** r.randint(1, 18)))  # up to 18 digits
    if kind < 0.87:
        return f"{r.randint(1, 9)}.{r.randint(0, 10 ** 17):017d}"  # 18 significant digits
    if kind < 0.93:
        return f"{r.randint(0, 999)},{r.randint(0, 999):03d}"  # grouped or a decimal comma
    return "0." + "0" * r.randint(1, 20) + str(r.randint(1, 999))


def operand(r, depth):
    parts = []
    if r.random() < 0.15:
        parts.append(r.choice("-+"))
    if r.random() < 0.15 and depth < 3:
        parts.append("(" + expression(r, depth + 1) + (")" if r.random() < 0.9 else ""))
    else:
        sign = r.choice(SIGNS) if r.random() < 0.25 else ""
        before = sign and r.random() < 0.4
        parts.append((sign if before else "") + number(r) + ("" if before else sign))
        if r.random() < 0.12:
            parts.append(r.choice(["k", "M", "k", " M"]))
        if r.random() < 0.15:
            parts.append("%")
    return "".join(parts)


def expression(r, depth=0):
    out = [operand(r, depth)]
    for _ in range(r.randint(0, 5)):
        op = r.choice(["+", "-", "*", "/", "+", "-", "*", "/", "\n", " apples ", " ", "^"])
        out.append(op)
        out.append(operand(r, depth))
    return "".join(out)


def fault(r, text):
    kind = r.randint(0, 9)
    if kind == 0:
        return text + r.choice(")(#@!?&=x,.")
    if kind == 1:
        cut = r.randint(0, len(text))
        return text[:cut] + r.choice(["((", "))", "**", "//", "%%", "..", "$€"]) + text[cut:]
    if kind == 2:
        return ("999999999999999999M*" * r.randint(1, 40)) + "1"
    if kind == 3:
        return "1/((1e-17)^292)" if r.random() < 0.5 else "1/(" + ".000000000000000001*" * r.randint(1, 40) + "1)"
    if kind == 4:
        return str(r.randint(10 ** 15, 10 ** 17)) + "M"
    if kind == 5:
        return ""
    return text


def rate(r):
    kind = r.random()
    if kind < 0.4:
        return f"{r.randint(0, 200)}.{r.randint(0, 99):02d}"
    if kind < 0.55:
        return f"-{r.randint(0, 200)}.{r.randint(0, 99):02d}"
    if kind < 0.65:
        return "0"
    if kind < 0.8:
        return f"{r.choice(['', '-', '+'])}{r.randint(1, 9999)}e{r.randint(-6, 3)}"
    if kind < 0.9:
        return f" {r.randint(1, 99)}.{r.randint(0, 10 ** 17):017d} "
    return f"{r.randint(0, 9)}.{r.randint(0, 9)}E+{r.randint(0, 2)}"


def request(r):
    text = expression(r)
    if r.random() < 0.2:
        text = fault(r, text)
    req = {"text": text}
    if r.random() < 0.6:
        req["decimals"] = r.randint(-1, 18)
    if r.random() < 0.5:
        req["currency"] = r.choice("A" + SIGNS)
    if r.random() < 0.5:
        req["metric"] = r.choice("NAkM")
    if r.random() < 0.3:
        dec, thou = r.choice([(".", ","), (",", "."), (",", " "), (".", ""), (".", "'"), (",", "\u2009")])
        req["decimalSeparator"] = dec
        req["thousandSeparator"] = thou
    if r.random() < 0.4:
        req["currencyFormat"] = r.randint(0, 3)
    if r.random() < 0.5:
        req["rates"] = {s: rate(r) for s in r.sample(SIGNS, r.randint(1, 5))}
    if r.random() < 0.4:
        req["rules"] = {name: r.random() < 0.5 for name in r.sample(RULES, r.randint(1, 6))}
    if r.random() < 0.3:
        req["showImplied"] = r.random() < 0.5
    return req


def main():
    count = int(sys.argv[1])
    r = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 24)
    out = sys.stdout
    for _ in range(count):
        out.write(json.dumps(request(r), ensure_ascii=False) + "\n")


if __name__ == "__main__":
    main()
