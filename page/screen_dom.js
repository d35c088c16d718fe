// Shared DOM helpers of the screen adaptations: visible texts, boxes, text nodes.
