# Writes the 16,000,000-byte QuickLZ benchmark block: random 20-byte stretches between
# repeated game words, the mix of a large server reply.
import random
import sys

r = random.Random(5)
w = [b'troop', b'march', b'{"id":', b',', b'}', b'alliance', b'\x00\x01', b'hero']
b = b''.join((bytes(r.getrandbits(8) for _ in range(20)) if r.random() < 0.2 else
              r.choice(w) * r.randint(1, 30)) for _ in range(400000))
open(sys.argv[1], 'wb').write(b[:16000000])
