"""Makes the Wine prefix that the smoke tests share, and says how long that took."""

import wine_prefix

seconds = wine_prefix.create()
print("Wine prefix %s made in %.1f s" % (wine_prefix.PREFIX, seconds))
