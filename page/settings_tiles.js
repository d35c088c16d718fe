// Finding the front-end's tiles by their texts and boxes.
